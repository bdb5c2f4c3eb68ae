#include "toolkit/Dispatch.h"

#include "toolkit/Exceptions.h"
#include "toolkit/Forms.h"

void Dispatch(const std::function<void()>& handler) noexcept
{
    try {
        try {
            handler();
        } catch (const Exception& e) {
            if (Application)
                Application->ShowException(&e);
        } catch (const std::exception& e) {
            const Exception wrapped(String::fromUtf8(e.what()));
            if (Application)
                Application->ShowException(&wrapped);
        } catch (...) {
            const Exception wrapped(QStringLiteral("Unexpected error"));
            if (Application)
                Application->ShowException(&wrapped);
        }
    } catch (...) {
        // Showing the box itself failed (out of memory, say): nothing more
        // can be done, and unwinding into Qt would be worse.
    }
}
