#pragma once
// The two commands of the remote data source: setting it up, and fetching the
// logger file of the test rig into the active thermal response test.
//
// The import reads the whole file into temporaries first; the test changes
// only when the download and the reading succeeded and at least one value was
// read, so a failed or cancelled import leaves the test as it was. Elapsed
// times come from each line's moment in UTC, so a file across a change of
// daylight-saving time keeps its steps.
#include "import/BaseLoggerImport.h"
#include "import/ImportDataCore.h"

#include <functional>
#include <vector>

class QDialog;
class QWidget;
class TDWQ;
class TFormSetupRemote;

class TTest;

// The test as a thermal response test, the target of the remote import; null
// for none and for a depth-profile test.
TDWQ* ThermalResponseTest(TTest* ATest);

// The window's setup dialog, made as its child on first use and kept.
TFormSetupRemote* RemoteSetupDialog(QWidget* AWindow);

// Runs a dialog modally and gives its result; tests replace it.
using TDialogRunner = std::function<int(QDialog&)>;

// Fills the dialog from the settings of the remote data source, shows it and,
// when it closes with OK, takes its entries into the settings and writes them
// (the password to the secret store). True on OK.
bool FileRemoteSetupExecute(TFormSetupRemote& ADialog, const TDialogRunner& ARun = {});

// The series that a logger file read by TBaseLoggerImport gives, in the units
// of the targets: reference temperature (as Ref1), inlet and return
// temperature (only when both are mapped), flow and heating power, each from
// the matrix column of its own mapping entry. Rows whose value (for the
// temperatures: the inlet) is NaN are skipped. Times are the UTC moments'
// distance from the first row's, in ATimeUnit. ADate receives the first row's
// local date-time. Raises EDwqError when a unit does not convert.
TImportResults BuildRemoteSeries(const TMtx& AData, const std::vector<int64_t>& AUtc, const TColumnList& AColumns,
                                 const TImportTargets& ATargets, TConvType ATimeUnit, double& ADate);

// Downloads the remote file and imports it into ATest; messages go to the
// user. The test changes as a whole: its start and every mapped series, one
// for which the file held no value becoming empty (the user is told which).
// True when the test was changed (the caller marks the project changed and
// shows the data afresh).
bool FileReadRemoteDataExecute(TDWQ* ATest, TFormSetupRemote& ADialog);
