// Every throw of the program passes through __cxa_throw. The definition here comes
// before the C++ runtime's in the lookup order: while tracking is on it records the
// stack of the throw (where the thrower's frames still exist), then hands the exception
// to the runtime's own __cxa_throw, the next definition in the lookup order.
//
// This file includes nothing of the C++ runtime's headers, which declare __cxa_throw
// themselves.
#include <dlfcn.h>

namespace std {
class type_info;
}

void RecordThrowStack(void *object);   // CallStack_linux.cpp
bool ThrowStackTrackingActive();       // CallStack_linux.cpp

namespace {

using Throw = void (*)(void *, std::type_info *, void (*)(void *));

Throw NextThrow()
{
    static const Throw next = reinterpret_cast<Throw>(::dlsym(RTLD_NEXT, "__cxa_throw"));
    return next;
}

} // namespace

bool ThrowHookInstalled()
{
    return NextThrow() != nullptr;
}

extern "C" [[noreturn]] void __cxa_throw(void *object, std::type_info *type, void (*destructor)(void *))
{
    if (ThrowStackTrackingActive())
        RecordThrowStack(object);
    NextThrow()(object, type, destructor);
    __builtin_unreachable();
}
