// Texts of the internet API's error codes, as its documentation words them.
#include <cstdint>
#include <iterator>

#include "platform/inet/Inet.h"
#include "platform/inet/InetInternal.h"
#include "platform/win/LastError.h"

namespace platform::inet {

namespace {

// Maps numeric error codes to fixed English texts through one constant table that serves two
// paths. ErrorDescription searches it on demand and hands back the stored pointer, or null for a
// code it does not hold. RegisterErrorTexts walks the same table and pushes the entries from 12000
// upwards to platform::win, then adds the generic text, which is not in the table. The lookup
// therefore needs no registration beforehand, and the two paths differ on purpose: code 6 is found
// by the lookup but is not registered, while 12000 is registered but not found by the lookup.
struct ErrorEntry {
    // The search key. It is unique within the table; if a code were entered twice, the lookup
    // would return the earlier text, while registration would pass on both in table order.
    uint32_t code;
    // Points to a string literal, so it stays valid for the whole run and must not be freed or
    // written to. No entry holds null, which lets a null result of the lookup mean only that the
    // code is absent.
    const char* text;
};

// Shared by two entries, 12038 and 12039, so a text does not identify its code: the table has 75
// codes but 74 different texts.
const char* const kRedirectToSecure =
    "The application is moving from a non-SSL to an SSL connection because of a redirect.";

// Ascending order is for the reader only, since both users scan from the front and neither relies
// on sorting. The numbering has gaps, for example 12032 and 12051, so a code cannot serve as an
// index. Long texts are split into adjacent literals that the compiler joins, which is why each
// piece but the last ends in a space.
const ErrorEntry kErrors[] = {
    {6, "The handle that was passed to the API has been either invalidated or closed."},
    {18, "No more files have been found."},
    {234, "More data is available."},
    {259, "No more items have been found."},
    {12001, "No more handles could be generated at this time."},
    {12002, "The request has timed out."},
    {12003, "An extended error was returned from the server."},
    {12004, "An internal error has occurred."},
    {12005, "The URL is invalid."},
    {12006, "The URL scheme could not be recognized, or is not supported."},
    {12007, "The server name could not be resolved."},
    {12008, "The requested protocol could not be located."},
    {12009, "A request to InternetQueryOption or InternetSetOption specified an invalid option value."},
    {12010, "The length of an option supplied to InternetQueryOption or InternetSetOption is incorrect "
            "for the type of option specified."},
    {12011, "The requested option cannot be set, only queried."},
    {12012, "WinINet support is being shut down or unloaded."},
    {12013, "The request to connect and log on to an FTP server could not be completed because the "
            "supplied user name is incorrect."},
    {12014, "The request to connect and log on to an FTP server could not be completed because the "
            "supplied password is incorrect."},
    {12015, "The request to connect and log on to an FTP server failed."},
    {12016, "The requested operation is invalid."},
    {12017, "The operation was canceled, usually because the handle on which the request was operating "
            "was closed before the operation completed."},
    {12018, "The type of handle supplied is incorrect for this operation."},
    {12019, "The requested operation cannot be carried out because the handle supplied is not in the "
            "correct state."},
    {12020, "The request cannot be made via a proxy."},
    {12021, "A required registry value could not be located."},
    {12022, "A required registry value was located but is an incorrect type or has an invalid value."},
    {12023, "Direct network access cannot be made at this time."},
    {12024, "An asynchronous request could not be made because a zero context value was supplied."},
    {12025, "An asynchronous request could not be made because a callback function has not been set."},
    {12026, "The required operation could not be completed because one or more requests are pending."},
    {12027, "The format of the request is invalid."},
    {12028, "The requested item could not be located."},
    {12029, "The attempt to connect to the server failed."},
    {12030, "The connection with the server has been terminated."},
    {12031, "The connection with the server has been reset."},
    {12033, "The request to the proxy was invalid."},
    {12036, "The request failed because the handle already exists."},
    {12037, "SSL certificate date that was received from the server is bad."},
    {12038, kRedirectToSecure},
    {12039, kRedirectToSecure},
    {12040, "The application is moving from an SSL to an non-SSL connection because of a redirect."},
    {12041, "The content is not entirely secure."},
    {12042, "The application is posting and attempting to change multiple lines of text on a server "
            "that is not secure."},
    {12043, "The application is posting data to a server that is not secure."},
    {12044, "The server is requesting client authentication."},
    {12045, "The function is unfamiliar with the Certificate Authority that generated the server's "
            "certificate."},
    {12046, "Client authorization is not set up on this computer."},
    {12047, "The application could not start an asynchronous thread."},
    {12048, "The function could not handle the redirection, because the scheme changed (for example, "
            "HTTP to FTP)."},
    {12049, "Another thread has a password dialog box in progress."},
    {12050, "The dialog box should be retried."},
    {12052, "The data being submitted to an SSL connection is being redirected to a non-SSL connection."},
    {12053, "The request requires a CD-ROM to be inserted in the CD-ROM drive to locate the resource "
            "requested."},
    {12150, "The requested header could not be located."},
    {12151, "The server did not return any headers."},
    {12152, "The server response could not be parsed."},
    {12153, "The supplied header is invalid."},
    {12154, "The request made to HttpQueryInfo is invalid."},
    {12155, "The header could not be added because it already exists."},
    {12156, "The redirection failed because either the scheme changed (for example, HTTP to FTP) or all "
            "attempts made to redirect failed (default is five attempts)."},
    {12157, "The application experienced an internal error loading the SSL libraries."},
    {12158, "The function was unable to cache the file."},
    {12159, "The required protocol stack is not loaded and the application cannot start WinSock."},
    {12160, "The HTTP request was not redirected."},
    {12161, "The HTTP cookie requires confirmation."},
    {12162, "The HTTP cookie was declined by the server."},
    {12163, "The Internet connection has been lost."},
    {12164, "The website or server indicated is unreachable."},
    {12165, "The designated proxy server cannot be reached."},
    {12166, "There was an error in the automatic proxy configuration script."},
    {12167, "The automatic proxy configuration script could not be downloaded."},
    {12168, "The redirection requires user confirmation."},
    {12169, "The SSL certificate is invalid."},
    {12170, "The SSL certificate was revoked."},
    {12171, "The function failed due to a security check."},
};

}  // namespace

// The caller gets a borrowed pointer and must test it for null before using it as a string.
// Neither the thread's last error nor the registered texts are consulted.
const char* ErrorDescription(uint32_t code) {
    // A linear scan that stops at the first match: 259 is found at the fourth entry, whereas 12032
    // runs through all 75 and falls out of the loop.
    for (const auto& entry : kErrors)
        if (entry.code == code) return entry.text;
    // Code 12000 also ends here, as does 0.
    return nullptr;
}

// Keeps no record of earlier calls, so each call passes the whole set again; calling it just once
// is up to the caller. The pointers it passes refer to literals and stay valid however long they
// are kept.
void RegisterErrorTexts() {
    // Codes below the internet range are errno values on this platform and keep
    // their own texts there.
    for (const auto& entry : kErrors)
        if (entry.code >= kErrorGeneric) platform::win::RegisterErrorText(entry.code, entry.text);
    // Needs its own call because the loop only sees table entries, the lowest of which in this
    // range is 12001.
    platform::win::RegisterErrorText(kErrorGeneric, "Error");
}

}  // namespace platform::inet
