// The steps of start-up, the main loop and shut-down that belong to other subsystems, named
// where the program frame calls them. Each moves to its subsystem's header when it is built
// there; until then frame/unbuilt_steps.cpp holds the interim version.
#pragma once

// Start-up.
void initPanes();
void readHistory();
bool processCommandLine(int argc, char** argv);
void initFiler();
void initSharedLists();
void createStandingPanes();
void startWithoutFile();

// Main loop.
void redrawSlots();
void drawAllPanes();
int readCommand(int map);
void clearMessage();
void showCannotChange();
void typeByte(int byte);

// Shut-down and the close signal.
void writeHistory();
void removeOwnLockEntries();
void closeHandlerCleanup();
