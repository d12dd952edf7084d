// The file dialog that asks for the logs ("Choose a ZT-2 CSV file"), set up apart from its
// running so that a test can drive it.
#pragma once

#include <QFileDialog>
#include <memory>

namespace quorvel {

// The dialog, not yet shown: one log or several selected together; the logs' filter ("ZT-2
// logs (*.csv)") first and "All files" beside it; ".csv" added to a name typed without an
// extension; its list's size, type and date columns as wide as their contents. Opened in
// folder (the current one when empty); where that folder holds exactly one log, it is
// selected, one Enter away.
std::unique_ptr<QFileDialog> makeLogDialog(const QString& folder = QString());

}  // namespace quorvel
