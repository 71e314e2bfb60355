#include "model/StreamRegistration.h"

#include "model/AnalysisObj.h"
#include "model/DWQObj.h"
#include "model/DatalistObj.h"
#include "model/ModelStrings.h"
#include "model/SeriesObj.h"
#include "model/StreamClasses.h"
#include "model/TestObj.h"
#include "model/Units.h"
#include "model/WellObj.h"
#include "model/ZorvObj.h"

void RegisterStreamClasses() {
  RegisterModelStrings();
  // Unit families first: records of tests and lists refer to them by description.
  InitUnits();
  // Persisted classes, in the order the program has always registered them;
  // every class whose objects are put into a streamed list must be here.
  RegisterStreamClass<TWell>("Read", "Write");
  RegisterStreamClass<TBorehole>("Read", "Write");
  RegisterStreamClass<TDatapoint>("Read", "Write");
  RegisterStreamClass<THeatDatapoint>("Read", "Write");
  RegisterStreamClass<TDataFilter>("Read", "Write");
  RegisterStreamClass<TDatalist>("ReadData", "WriteData");
  RegisterStreamClass<TFilteredDatalist>("ReadData", "WriteData");
  RegisterStreamClass<TTimeTemperature>("ReadData", "WriteData");
  RegisterStreamClass<TTimeDischarge>("ReadData", "WriteData");
  RegisterStreamClass<TTimePower>("ReadData", "WriteData");
  RegisterStreamClass<TTimeSingleTemperature>("ReadData", "WriteData");
  RegisterStreamClass<TDWQ>("Read", "Write");
  RegisterStreamClass<TZorv>("Read", "Write");
  RegisterStreamClass<TAnalysis>("ReadData", "WriteData");
  RegisterStreamClass<TExcludeRule>("Read", "Write");
  RegisterStreamClass<TDatasetItem>("Read", "Write");
  RegisterStreamClass<TDatasetTimeItem>("Read", "Write");
  RegisterStreamClass<TTest>("Read", "Write");
}
