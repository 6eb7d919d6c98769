#pragma once
// Long chores that nothing waits for (freeing a replaced list of 100,000
// records or a large buffer, handing memory back to the system) run on one
// background thread of their own, one after another.
//
// Not on Qt's global thread pool: the raster paint engine splits large fills
// over that pool and waits for them, so a chore running there would hold up
// the window's next repaint for as long as it takes.
#include <functional>

// Runs chore on the background thread; in place when there is no application
// object (before it is made or after it is gone). The application waits for
// the chores before it ends.
void RunInBackground(std::function<void()> chore);

// Waits until every chore given so far has run (tests, benchmarks).
void WaitForBackground();
