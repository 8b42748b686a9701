// Every realm-list error kind renders its fixed text, with the carried detail where it has one.
#include <gtest/gtest.h>

#include "commands/realmlist/realmlist_error.h"
#include "support/error_texts.h"

namespace brisvale::realmlist {
namespace {

TEST(RealmlistErrorText, EveryKindRendersItsFixedText) {
    test::expect_error_texts<RealmlistError, RealmlistErrorKind>({
        {RealmlistErrorKind::InstallNotFound, "install folder not found or inaccessible: {x}"},
        {RealmlistErrorKind::NoLocaleFolder,
         "no `Data/<locale>/` folder in install \xE2\x80\x94 is this a Cataclysm install?"},
        {RealmlistErrorKind::WriteFailed, "couldn't write realmlist.wtf: {x}"},
        {RealmlistErrorKind::UnsafePath, "unsafe path: {x}"},
    });
}

}  // namespace
}  // namespace brisvale::realmlist
