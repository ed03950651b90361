/* The library's default file access, for builds that compile shapelib's sources in without its
 * own file-access unit: plain C stdio, names in the local 8-bit encoding as QFile::encodeName
 * gives them. Writers install their own hooks over these; readers that open by name use them. */
#include "shapefil.h"

#include <stdio.h>
#include <stdlib.h>

static SAFile openFile(const char* name, const char* access)
{
    return (SAFile)fopen(name, access);
}

static SAOffset readFile(void* data, SAOffset size, SAOffset count, SAFile file)
{
    return (SAOffset)fread(data, (size_t)size, (size_t)count, (FILE*)file);
}

static SAOffset writeFile(void* data, SAOffset size, SAOffset count, SAFile file)
{
    return (SAOffset)fwrite(data, (size_t)size, (size_t)count, (FILE*)file);
}

static SAOffset seekFile(SAFile file, SAOffset offset, int whence)
{
    return (SAOffset)fseek((FILE*)file, (long)offset, whence);
}

static SAOffset tellFile(SAFile file)
{
    return (SAOffset)ftell((FILE*)file);
}

static int flushFile(SAFile file)
{
    return fflush((FILE*)file);
}

static int closeFile(SAFile file)
{
    return fclose((FILE*)file);
}

static int removeFile(const char* name)
{
    return remove(name);
}

static void reportError(const char* message)
{
    fprintf(stderr, "%s\n", message);
}

void SASetupDefaultHooks(SAHooks* hooks)
{
    hooks->FOpen = openFile;
    hooks->FRead = readFile;
    hooks->FWrite = writeFile;
    hooks->FSeek = seekFile;
    hooks->FTell = tellFile;
    hooks->FFlush = flushFile;
    hooks->FClose = closeFile;
    hooks->Remove = removeFile;
    hooks->Error = reportError;
    hooks->Atof = atof;
}
