/*
 * Responder passes a page call's single reply to its sink. The sink is cleared before it runs, so
 * any later answer is dropped, and a responder moved over or destroyed while still unanswered
 * rejects the call first.
 */
#include "shell/invocation.hpp"

#include <utility>

namespace pairloom::shell {

Responder::Responder(Responder&& other) noexcept : sink_(std::exchange(other.sink_, nullptr)) {}

Responder& Responder::operator=(Responder&& other) noexcept {
  if (this != &other) {
    if (sink_) answer({false, "the command ended without an answer"});
    sink_ = std::exchange(other.sink_, nullptr);
  }
  return *this;
}

Responder::~Responder() {
  if (sink_) answer({false, "the command ended without an answer"});
}

void Responder::resolve(std::string json_text) {
  answer({true, std::move(json_text)});
}

void Responder::reject(std::string message) {
  answer({false, std::move(message)});
}

void Responder::answer(Reply reply) {
  // The second answer of a call is dropped: the page has already been told.
  if (!sink_) return;
  // Cleared before the call, so answered() is already true while the sink runs.
  auto sink = std::exchange(sink_, nullptr);
  sink(std::move(reply));
}

std::string command_not_found_text(std::string_view name) {
  std::string text = "Command ";
  text += name;
  text += " not found";
  return text;
}

}  // namespace pairloom::shell
