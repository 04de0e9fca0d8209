#include "handover_win.h"

#include <windows.h>
#include <winhttp.h>

namespace handover {
namespace {

std::wstring ascii(std::string_view text) { return std::wstring(text.begin(), text.end()); }

// The status code of one GET, 0 when there was no answer.
DWORD ask(HINTERNET session, unsigned short port, const std::wstring &path, DWORD receiveMs)
{
    HINTERNET connection = WinHttpConnect(session, L"127.0.0.1", port, 0);
    if (!connection)
        return 0;
    DWORD status = 0;
    HINTERNET request = WinHttpOpenRequest(connection, L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                           WINHTTP_DEFAULT_ACCEPT_TYPES, 0);
    if (request) {
        // The wait for the answer's head has its own limit besides the session's receive limit.
        WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &receiveMs, sizeof(receiveMs));
        if (WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0)
            && WinHttpReceiveResponse(request, nullptr)) {
            DWORD size = sizeof(status);
            if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                     WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
                status = 0;
        }
        WinHttpCloseHandle(request);
    }
    WinHttpCloseHandle(connection);
    return status;
}

} // namespace

bool handOverDeepLinkWin(const std::string &utf8Link, const std::vector<unsigned short> &ports, const Limits &limits,
                         ListenerCheck ownListener)
{
    const std::wstring path = ascii(requestPath(utf8Link));
    const std::wstring agent = ascii(kUserAgent);
    for (const unsigned short port : ports) {
        // The link goes only to a bridge of this user: another user's program may listen on the port.
        if (!ownListener(port))
            continue;
        HINTERNET session = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                        WINHTTP_NO_PROXY_BYPASS, 0);
        if (!session)
            return false;
        WinHttpSetTimeouts(session, limits.resolveMs, limits.connectMs, limits.sendMs, limits.receiveMs);
        const DWORD status = ask(session, port, path, DWORD(limits.receiveMs));
        WinHttpCloseHandle(session);
        if (status == 200)
            return true;
    }
    return false;
}

} // namespace handover
