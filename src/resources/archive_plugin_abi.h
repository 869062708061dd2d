/* The calling interface of archive plug-ins: shared libraries named in `arc`
   registrations ("archive|library").  A plug-in exports two C functions:

     int GetFileInfo(const char* archive, long offset, const char* name,
                     unsigned int mode, QuilArcFileInfo* info);
       Looks NAME up in ARCHIVE (OFFSET is always 0).  With mode 0x80 names
       are compared without regard to letter case.  Returns 0 when found and
       fills INFO; the entry is only taken when info->position is not 0.

     int GetFile(const char* archive, long position, char* dest,
                 unsigned int flag, void* progress, long userData);
       Unpacks the entry at POSITION (as GetFileInfo reported it).  The
       program always asks for the memory form (flag 0x0100): DEST points to
       a QuilArcMemory that receives a block from malloc() and its size; the
       program frees the block with free().  Returns 0 on success.  PROGRESS
       is null and USERDATA 0.

   The program writes the bytes to a temporary file of its own choosing, so a
   plug-in never chooses where anything is written. */
#ifndef QUILLORN_ARCHIVE_PLUGIN_ABI_H
#define QUILLORN_ARCHIVE_PLUGIN_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QuilArcFileInfo {
    unsigned char method[8];
    uint32_t position;
    uint32_t compressedSize;
    uint32_t fileSize;
    int64_t timestamp;
    char path[200];
    char fileName[200];
    uint32_t crc;
} QuilArcFileInfo;

typedef struct QuilArcMemory {
    unsigned char* data;
    uint64_t size;
} QuilArcMemory;

#define QUIL_ARC_IGNORE_CASE 0x80u
#define QUIL_ARC_TO_MEMORY 0x0100u

typedef int (*QuilArcGetFileInfo)(const char*, long, const char*, unsigned int, QuilArcFileInfo*);
typedef int (*QuilArcGetFile)(const char*, long, char*, unsigned int, void*, long);

#ifdef __cplusplus
}
#endif

#endif
