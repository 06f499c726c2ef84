#pragma once

#include <functional>
#include <utility>

namespace toolkit {

// Runs an event handler; an exception escaping it goes to the default error
// report and ends only that handler, so the program goes on.
void runGuarded(const std::function<void()> &handler);

// Wraps a handler for connect(): connect(button, &QAbstractButton::clicked, this, guarded([this] { … })).
template <class F>
auto guarded(F &&handler)
{
    return [h = std::forward<F>(handler)](auto &&...) { runGuarded(h); };
}

} // namespace toolkit
