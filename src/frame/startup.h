// The steps of start-up that belong to subsystems not built yet, named where the program frame
// calls them; frame/unbuilt_steps.cpp holds their interim versions.
#pragma once

void initSharedLists();
