#pragma once
#include <functional>

// Every event handler runs through here. An exception that leaves the handler
// is shown in the application's standard error box and the event loop goes on;
// nothing ever propagates into Qt.
void Dispatch(const std::function<void()>& handler) noexcept;
