// Body modules that do not fit the start module, built only for the host's start tests. Each one ends the
// process with 127 once it is called, as a mismatched body dies at its first call.
#include <cstdlib>

#ifdef STUB_UNRESOLVED
extern "C" void lanzo_symbol_of_another_start();
#endif

extern "C" __attribute__((visibility("default"))) void *lanzo_app_attach(void *)
{
#ifdef STUB_UNRESOLVED
    lanzo_symbol_of_another_start();
#endif
    std::_Exit(127);
}

#ifdef STUB_VERSION
extern "C" __attribute__((visibility("default"))) const char *lanzo_body_version()
{
    return STUB_VERSION;
}
#endif
