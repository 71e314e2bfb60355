#pragma once
// Registers every persisted class with the stream-class registry. Called once
// at start-up (main and test mains) before any file is read.
void RegisterStreamClasses();
