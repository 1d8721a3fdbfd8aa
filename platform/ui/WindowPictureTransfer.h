#pragma once
// For a program that shows small parts of its window many times a second. On X, Qt hands
// the window's picture to the server in shared memory; before it paints over a part shown
// since it last asked, it waits for the server's answer to a request (a round trip that
// wakes two of the program's threads), so that the server no longer reads that part. Sent
// inside the request instead, a small part costs a copy and no wait. A program whose
// frames change most of a large window keeps shared memory: copying it would cost more.
// Called at the start of main, before the application. A choice already made in the
// environment stands; other window systems ignore it.

namespace platform::ui {

void SendWindowPicturesInRequests();

}  // namespace platform::ui
