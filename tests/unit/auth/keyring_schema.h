#pragma once
// The keyring tests' own look at the launcher's items, past the launcher's rules: the schema it
// wrote its credential with before origins were kept, which matches an item by service and
// account alone, with or without an origin.
#include <libsecret/secret.h>

namespace brisvale::auth {

inline const SecretSchema* schema_without_origin() {
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "com.brisvale.launcher.GenericCredential";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[2] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

}  // namespace brisvale::auth
