#pragma once

#include <mutex>

namespace data {

// A shared library opened the first time one of its functions is called
// rather than when the program starts: what only some sessions need (the
// SQL Server client library, the .xlsx writer) then costs nothing to a start
// that does not use it. The program's own definitions of the library's
// functions forward to it (QKV_FORWARD), so callers use the library's header
// as usual, and a function called without its forwarder fails to link.
class OnDemandLibrary {
public:
    explicit OnDemandLibrary(const char *soname) : m_soname(soname) {}

    // The function, or nullptr when the library or the function is missing.
    void *function(const char *name);

private:
    const char *m_soname;
    std::once_flag m_once;
    void *m_handle = nullptr;
};

} // namespace data

// Defines name(params) as a call to the library's own, or `fallback` when
// the library cannot be opened. The pointer is looked up once.
#define QKV_FORWARD(library, ret, name, fallback, params, args)                                                      \
    ret name params                                                                                                 \
    {                                                                                                               \
        static const auto real = reinterpret_cast<decltype(&(name))>((library).function(#name));                   \
        if (!real)                                                                                                  \
            return fallback;                                                                                        \
        return real args;                                                                                           \
    }
