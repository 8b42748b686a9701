#pragma once
// A delete of a credential that the keyring refused (locked, not answering, out of reach), kept
// until it is done, so that a credential the launcher was told to forget is never read again: in
// memory for the rest of this run, and as a note in the launcher's data folder
// ($XDG_DATA_HOME/brisvale-launcher, "<account>.<service>.forget") for later runs. The note holds
// no secret, only that the credential must go. It is a regular file of the launcher's own user;
// anything else at its name is reported once in the log and is no waiting delete, and no note is
// written over it. For the credential store's own files only.
#include <filesystem>
#include <string>
#include <string_view>

#include "lib/result.h"

namespace brisvale::platform {

class PendingCredentialDelete {
public:
    PendingCredentialDelete(std::string_view service, std::string_view account);

    // True when a delete waits, noted in this run or by an earlier one.
    bool waiting() const;
    // Marks the delete as waiting for this run, then writes the note; the error says why the note
    // could not be written, or that something other than a note lies at its name (the mark for
    // this run stays all the same).
    Status<std::string> note() const;
    // The delete is done (or the credential replaced): the mark and the note go.
    void done() const;

private:
    std::filesystem::path note_;
};

}  // namespace brisvale::platform
