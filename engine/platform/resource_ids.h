/* Identifiers of the engine's own resources, shared by velmora.rc and the code. */
#pragma once

/* The initialization window's picture (Windows XP and later, and older systems); the newer one is
   also the tray icon. */
#define VELMORA_ICON_STARTUP_NEWER 101
#define VELMORA_ICON_STARTUP_OLDER 102
