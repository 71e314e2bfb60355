#pragma once
// Start-up registrations of the model: every persisted class with the
// stream-class registry, the model's texts with the string table and the unit
// families with the conversion-type registry. Called
// once at start-up (main and test mains) before any file is read.
void RegisterStreamClasses();
