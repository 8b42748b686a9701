// Every realm-list error kind renders its fixed text, with the carried detail where it has one.
#include <gtest/gtest.h>

#include "commands/realmlist/realmlist_error.h"

namespace brisvale::realmlist {
namespace {

TEST(RealmlistErrorText, EveryKindRendersItsFixedText) {
    struct Case {
        RealmlistErrorKind kind;
        const char* text;
    } cases[] = {
        {RealmlistErrorKind::InstallNotFound, "install folder not found or inaccessible: {x}"},
        {RealmlistErrorKind::NoLocaleFolder, "no `Data/<locale>/` folder in install \xE2\x80\x94 is this a Cataclysm install?"},
        {RealmlistErrorKind::WriteFailed, "couldn't write realmlist.wtf: {x}"},
        {RealmlistErrorKind::UnsafePath, "unsafe path: {x}"},
    };
    for (const auto& c : cases) EXPECT_EQ((RealmlistError{c.kind, "{x}"}.message()), c.text);
}

}  // namespace
}  // namespace brisvale::realmlist
