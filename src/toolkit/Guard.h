#pragma once

#include <functional>
#include <utility>

namespace toolkit {

// Runs an event handler; an exception escaping it goes to the default error
// report and ends only that handler, so the program goes on. A cancelled
// statement says 查詢已取消 in a plain message, a lost session says so in
// plain words rather than with the driver's text, and a statement or login
// that ran into its time limit names the limit, the driver's text below.
void runGuarded(const std::function<void()> &handler);

// Wraps a handler for connect(): connect(button, &QAbstractButton::clicked, this, guarded([this] { … })).
template <class F>
auto guarded(F &&handler)
{
    return [h = std::forward<F>(handler)](auto &&...) { runGuarded(h); };
}

} // namespace toolkit
