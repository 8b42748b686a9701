#pragma once
// The generic web API command: any method and path on the web site, with the session cookie.
#include <optional>
#include <string>

#include "commands/auth/auth_error.h"
#include "commands/auth/cms_http.h"
#include "lib/json.h"
#include "lib/result.h"

namespace brisvale::auth {

struct CmsFetchRequest {
    std::string cms_base;
    std::string method;
    std::string path;
    std::optional<SortedJson> body;  // nothing: no body and no Content-Type
};

// A non-empty HTTP token: letters, digits and !#$%&'*+-.^_`|~
bool valid_method_token(std::string_view method);

// The address for `path` on the site, or the reason it is refused: the path must begin with "/"
// and the joined address must keep the origin's scheme, host and port (Parse); an origin that is
// not an http or https address with a host is Network "builder error".
Result<std::string, AuthError> site_address(std::string_view cms_base, std::string_view path);

// Sends the request with the stored cookie, keeps a changed cookie the reply sets, and answers the
// reply's JSON value (null for an empty body).
Result<SortedJson, AuthError> fetch_cms(const CmsFetchRequest& request, const CmsLimits& limits = {});

}  // namespace brisvale::auth
