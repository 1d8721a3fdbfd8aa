#pragma once
// The Skyvo link beyond what the device layer uses (links.h).

// Lets the next acquisition thread send the start command again (a new server run, for tests).
void SkyvoForgetStart();
