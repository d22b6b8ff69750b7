#pragma once

namespace cq {

// One-byte edition constants. Each entry point defines its own, beside main(),
// and the core reads them at run time, so one core library serves every
// edition. Tests switch them by assignment.
extern unsigned char cqIsBranded;   // 1: branded single-forum edition; 0: multi-forum
extern unsigned char cqIsSimulator; // 1: no push registration, no rating launch event (multi-forum)
extern unsigned char cqIsDebug;     // 1: debug logging

}
