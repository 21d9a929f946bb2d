/*
 * Builds the shell's task executor from its thread count and niceness.
 */
#include "shell/application.hpp"

namespace pairloom::shell {

Application::Application(std::size_t task_threads, int task_niceness)
    : tasks_(task_threads, task_niceness) {}

Application::~Application() = default;

}  // namespace pairloom::shell
