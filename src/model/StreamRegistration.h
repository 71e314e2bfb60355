#pragma once
// Start-up registrations of the model: every persisted class with the
// stream-class registry, and the model's texts with the string table. Called
// once at start-up (main and test mains) before any file is read.
void RegisterStreamClasses();
