#pragma once
/* The entries of the platform table that our plain C tools need as well, as C string literals;
 * SystemTools.h gives them to the C++ code. */

/* The system's own owner tool, which ours hands whatever it does not settle itself. */
#define TARNHOLD_SYSTEM_CHOWN "/bin/chown"
/* Entries here name the process's open files: a path to exactly the file a descriptor holds. */
#define TARNHOLD_OPEN_FILE_FOLDER "/proc/self/fd"
