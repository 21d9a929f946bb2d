#include "shell/application.hpp"

namespace pairloom::shell {

Application::Application(std::size_t task_threads) : tasks_(task_threads) {}

Application::~Application() = default;

}  // namespace pairloom::shell
