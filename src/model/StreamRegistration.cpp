#include "model/StreamRegistration.h"

#include "model/ModelStrings.h"
#include "model/StreamClasses.h"
#include "model/Units.h"
#include "model/WellObj.h"

void RegisterStreamClasses() {
  RegisterModelStrings();
  // Unit families first: records of tests and lists refer to them by description.
  InitUnits();
  // Persisted classes, in the order the program has always registered them;
  // every class whose objects are put into a streamed list must be here.
  RegisterStreamClass<TWell>("Read", "Write");
  RegisterStreamClass<TBorehole>("Read", "Write");
}
