// The per-user data protection: a sealed value unseals to itself, a damaged one does not.
#include "check.h"
#include "start/core/platform/dpapi_win.h"

int main()
{
    static const char kPlain[] = "refresh-token 令牌 \x01\x00\xff end";
    const std::string value(kPlain, sizeof(kPlain) - 1);
    std::string sealed;
    CHECK(dpapi::protect(value, sealed));
    CHECK(!sealed.empty() && sealed != value);
    std::string back;
    CHECK(dpapi::unprotect(sealed, back));
    CHECK(back == value);

    std::string none = "left over";
    CHECK(!dpapi::unprotect("not a sealed value", none));
    CHECK(none.empty());
    return finish("dpapi");
}
