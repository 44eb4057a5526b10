#pragma once

#include "backup/document.h"
#include "backup/reports.h"
#include "db/family_writes.h"

namespace kinfolio {

// What `document` holds, per member, and how it meets the rows stored here
// (`here`), and what a replace would delete of each member stored here;
// `encrypted` says whether it came in an envelope. Problems it notes (a
// restore still goes ahead): no members at all (a replace would leave no
// data), more than one default member.
BackupPreview preview_of(const BackupDocument& document, const StoredView& here, bool encrypted);

}  // namespace kinfolio
