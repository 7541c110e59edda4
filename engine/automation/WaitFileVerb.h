#pragma once
// A hand-off between a script and whoever runs it from outside: `wait-file FILE [TIMEOUT]` runs
// frames until FILE exists, so a soak can stop and restart the content server at a known moment of
// a match (the script writes a dump as its signal, then waits for the answer file). The time-out
// is real seconds (default 60): what it waits for happens outside the game's simulated clock.
namespace eng::automation {

// Adds "wait-file" to the script language (once).
void registerWaitFileVerb();

}  // namespace eng::automation
