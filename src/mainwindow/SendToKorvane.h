#pragma once
// Sending a test's borehole to the sister borehole-profile program Korvane,
// which draws a construction sketch of it. The program is reached through an
// interface; where no such program is configured the command stays hidden.
// The calls below are made in a fixed order, so that a stand-in can record
// them and a real bridge can forward them one by one.
#include <QString>

#include <functional>
#include <memory>

class TBorehole;
class TProject;

// The automation surface of the sister program. Any call may raise an
// exception when the program fails; the command then reports the failure.
class IKVApp {
public:
  virtual ~IKVApp() = default;
  // A new document, or an existing one opened from its file.
  virtual void NewDocument() = 0;
  virtual void OpenDocument(const QString& AFile) = 0;
  // Document fields of a new document.
  virtual void SetDocumentFileName(const QString& AFile) = 0;
  virtual void SetProjectName(const QString& AName) = 0;
  virtual void SetClient(const QString& AClient) = 0;
  virtual void SetProjectNo(const QString& ANo) = 0;
  // The borehole entry the following calls fill: the entry with this index,
  // or a further entry appended to the document.
  virtual void SelectBoreholeEntry(int AIndex) = 0;
  virtual void AddBoreholeEntry() = 0;
  virtual void SetEntryName(const QString& AName) = 0;
  virtual void SetEntryX(double AX) = 0;
  virtual void SetEntryY(double AY) = 0;
  virtual void SetEntryAltitude(double AAltitude) = 0;
  virtual void SetEntryBenchmarkAlt(double AAltitude) = 0;
  virtual void SetEntryDrawingScale(int AScale) = 0;
  // The construction part of the entry, then its sections (lengths in metres,
  // diameters in millimetres).
  virtual void SetConstructionName(const QString& AName) = 0;
  virtual void AddDrillingSection(double ABottom, double ATop, int ADiameter) = 0;
  virtual void AddFillSection(int AKind, double ABottom, const QString& AMaterial) = 0;
  virtual void AddPipeSection(int AItem, int AKind, double ABottom, double ATop, int ADiameter, int AValue,
                              const QString& AText) = 0;
  // The program's answer is not used.
  virtual bool SaveDocument() = 0;
};

// Makes a connection to the sister program; empty where none is configured.
using TKVAppFactory = std::function<std::unique_ptr<IKVApp>()>;

// The drawing scale of a borehole of this depth (metres): Depth / 0.22 rounded
// up to 1, 2, 2.5, 5 or 7.5 times a power of ten, then to an integer; 0 for a
// depth that is not a positive number.
int KorvaneDrawingScale(double ADepth);

// The text of the pipe section: probe type, diameter, then " x " and the wall
// thickness (U-tube probes) or "/" and the inner tube's diameter (coaxial).
QString KorvanePipeText(const TBorehole& ABorehole);

// Sends the borehole: into a new document written to AFile (with the project's
// name, client and number) or as a further entry of the existing document
// AFile; then the document saves itself. Values that are not numbers are left
// out; without depth and drilling radius no drilling section, scale or fill,
// without the pipe's radius, length and wall no pipe section.
void SendBoreholeToKorvane(IKVApp& AApp, const TProject& AProject, const TBorehole& ABorehole, bool ANewFile,
                           const QString& AFile);
