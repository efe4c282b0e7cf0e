// What the debug switches select, drawn over the finished scene at the end of a debug-mode frame:
// the physics wireframe with each entity's motion and marker (F8), and the statistics panel or
// the input views (F6, chosen by F7).
#pragma once

void DrawDebugOverlay();
