/*
 * UNLHA32.DLL: writes LHA (.lzh) archives.
 *
 *   int WINAPI Unlha(HWND window, LPCSTR command, LPSTR output, DWORD outputSize);
 *   int WINAPI UnlhaW(HWND window, LPCWSTR command, LPWSTR output, DWORD outputSize);
 *
 * window      owner for the library's progress window; NULL shows no window.
 * command     zero-terminated command text: for Unlha in the system ANSI
 *             code page, for UnlhaW in UTF-16. Both take the same command
 *             language and run the same code; UnlhaW reaches every name
 *             Windows allows (a command with a surrogate without its pair
 *             is refused with UNLHA_ERROR_COMMAND).
 * output      receives a one-line message, always zero-terminated within
 *             outputSize (in characters of the output's type, never cut
 *             inside a character); may be NULL when outputSize is 0. Empty on
 *             success. Unlha writes it in the ANSI code page (Shift-JIS on
 *             Japanese systems), a character the code page lacks as <U+XXXX>
 *             (<U+00E9> for é); UnlhaW in UTF-16. A message about a file names
 *             it by its full path (folder and name).
 * Returns     UNLHA_OK (0) on success, one of the UNLHA_ERROR_* codes below.
 *
 * Command language
 *   a [-switches] <archive> [<base-dir\>] <member> ...
 *
 *   Tokens are separated by blanks; a token in double quotes keeps its blanks
 *   and loses the quotes.
 *   a          add the members to the archive. A missing archive is created;
 *              an existing one keeps its members, and a member whose stored
 *              name is already there is replaced. Several calls one after
 *              another therefore build one archive. See "Names that differ
 *              only in case" below.
 *   -r         recurse: Folder\*.* takes everything below Folder; a wildcard
 *              member such as *.txt matches in the base folder and below.
 *   -x         store each member's path relative to the base directory
 *              (Folder\Sub\File.txt); without it only the file name is stored.
 *   -a1        include hidden and system files found by wildcards and
 *              recursion, and store each member's real attributes
 *              (read-only, hidden, system); without it they are skipped and
 *              members carry plain attributes. A file named outright is
 *              always taken.
 *   -m5 -m6 -m7
 *              the method of the members packed: -lh5- (8 KiB window, the
 *              default), -lh6- (32 KiB) or -lh7- (64 KiB). A larger window
 *              makes text and tables about a tenth smaller and takes about
 *              twice the processor time; every current LHA reader (lhasa,
 *              7-Zip, jlha, libarchive, unar) opens all three, old MS-DOS era
 *              ones only -lh5-. Members already in the archive keep their
 *              method; a file that does not come out smaller is stored
 *              (-lh0-) either way.
 *   Switches combine: -rxa1m7.
 *   -e <path>  exclude: the file at path is never packed, whether a member
 *              names it outright or a wildcard or -r walk meets it. A token
 *              of its own among the switches (before the archive), followed
 *              by the path as the next token, quoted when it holds blanks;
 *              may be given more than once. The path is made full against
 *              the current directory and compared with each file's full path
 *              as the file system compares names (without regard to case).
 *              A member naming only excluded files is not missing.
 *   base-dir   the token after the archive that ends in a backslash; members
 *              are relative to it. Without it, members are relative to the
 *              current directory.
 *
 * Names in the archive. Each member's path is stored in code page 932
 * (extended headers 0x01 and 0x02), which lhasa, 7-Zip, jlha and every other
 * extractor read. A name that 932 holds exactly (no best fit: é is not e) is
 * stored that way and nothing else, byte for byte as by earlier versions.
 * Otherwise 0x01/0x02 hold a stand-in: each character 932 lacks becomes
 * '_', and a suffix before the extension makes it unique in the archive
 * without regard to case (café.txt beside caf_.txt becomes caf_~2.txt); a
 * folder gets one stand-in for every member below it, in this call and
 * later ones. The exact name follows in UTF-16LE: 0x44 (the name) right
 * after 0x01 and 0x45 (the folders, each followed by the unit 0xFFFF) right
 * after 0x02. bsdtar (libarchive) extracts the exact names; lhasa, 7-Zip and
 * jlha extract every member under its stand-in. Reading an archive it adds
 * to, the library takes a member's name from 0x44/0x45 when present, else
 * from 0x01/0x02 in 932 (bytes that are no 932 text as <XX>); a member is
 * replaced by a new one as below, and copied byte for byte otherwise. A
 * folder walk that meets a name
 * UTF-16 cannot carry (a surrogate without its pair) fails the call with
 * UNLHA_ERROR_NAME, naming the file with U+FFFD in the bad unit's place.
 *
 * Names that differ only in case. Whether two paths are one file is asked
 * of the file system (volume and file number), never judged by the names: a
 * file reached twice in a call (A.TXT and a.txt on a disk that ignores case,
 * or named and also met by a wildcard) is one member, and two files whose
 * names differ only in case (a folder made by WSL, a Samba share, a tree
 * copied from Linux) are two members, each under its exact name. Two
 * different files for one exact stored name fail the call with
 * UNLHA_ERROR_NAME. An added member replaces the old members of its exact
 * name; where there is none, it replaces one old member whose name differs
 * from its own only in case and that no added member names exactly (on a
 * disk that ignores case, the same file renamed since: Readme.TXT becomes
 * README.txt). So an archive's case twins both stay when a call adds one of
 * them, and both are replaced when it adds both.
 *
 * Stored paths never hold a drive, a leading separator or a ".." step; the
 * archive and its temporary file are never packed into themselves. An
 * existing file that is not an LHA archive, or a read-only archive, is
 * refused without being touched.
 *
 * With a window given, a call that runs for half a second shows a progress
 * window owned by it, with a cancel button; the window is disabled for the
 * whole call and the progress window is gone before the call returns.
 *
 * Members that replace none are added in place: they are written after the
 * archive's last member while its end marker stays where it was, and only
 * the final write of one byte (the first of the first new header, after the
 * data is flushed and checked) makes them part of it. Anything else (a
 * replacement, a new archive, an archive followed by stray bytes, a first
 * new member whose header is 256 bytes or longer) is written to a temporary
 * file in the archive's folder and renamed over the old one only when
 * complete. Either way each member written is read back from the
 * disk and decoded before that; one that does not come back as its file
 * ends the call with UNLHA_ERROR_VERIFY.
 *
 * A failure, a cancel, a failed check or a kill of the calling process
 * leaves the previous archive readable exactly as before: byte for byte
 * after a failure, cancel or check; after a kill, at most with bytes behind
 * its end marker, which readers ignore and the next call removes, or a
 * leftover temporary file, which the next call for that archive deletes.
 * Tested with faults injected into every write, flush and read-back, every
 * intermediate state of the file checked, lhasa, 7-Zip and jlha reading an
 * uncommitted append, and real runs killed at ten moments under Wine.
 *
 * The library remembers the members of the archives it has just written and
 * trusts that while their size, last-write time and file identity are
 * unchanged, so successive calls adding to one archive cost in proportion to
 * what they add, not to the archive.
 *
 * Members are packed on as many threads as the machine has cores (up to
 * four); the threads are kept for the next call and end after ten idle
 * seconds. Because they run the library's code between calls, the library
 * stays loaded once it has run a command: FreeLibrary does not unload it
 * before the process ends.
 */
#ifndef UNLHA32_H
#define UNLHA32_H

#ifdef _WIN32
#include <windows.h>
#endif

#define UNLHA_OK 0
#define UNLHA_ERROR_COMMAND                                                                                            \
    1                           /* unknown command or switch, no archive, no member,
                                         an archive name ending in a separator */
#define UNLHA_ERROR_NO_FILE 2   /* a member names nothing that exists */
#define UNLHA_ERROR_READ 3      /* a member file cannot be read (locked, no access) */
#define UNLHA_ERROR_WRITE 4     /* the archive cannot be written (access, disk full) */
#define UNLHA_ERROR_NO_FOLDER 5 /* the archive's folder does not exist */
#define UNLHA_ERROR_NAME                                                                                               \
    6                             /* a name UTF-16 cannot carry or holding one of the format's
                                         separators (0xFF in 932, U+FFFF), or two different files would
                                         be stored under one name */
#define UNLHA_ERROR_NOT_ARCHIVE 7 /* the archive exists but is not an LHA archive */
#define UNLHA_ERROR_TOO_LARGE 8   /* a member of 4 GiB or more */
#define UNLHA_ERROR_CANCELLED                                                                                          \
    9                           /* the user pressed cancel in the progress window, or the
                                         UNLHA_PROGRESS procedure asked to stop */
#define UNLHA_ERROR_INTERNAL 10 /* anything else (out of memory, ...) */
#define UNLHA_ERROR_VERIFY 11   /* a member just written did not read back as its file; nothing was changed */
#define UNLHA_ERROR_CHANGED                                                                                            \
    12 /* a member file changed while it was read: it gave more or fewer bytes than its size,
          or its size or last-write time after reading differs from before; nothing was changed */

/*
 * Progress for callers that show their own.
 *
 *   int WINAPI UnlhaSetProgressProc(UNLHA_PROGRESS_PROC proc, void* context);
 *
 * Registers proc for the calls of Unlha and UnlhaW made later from the
 * calling thread; NULL removes it. While one is registered, Unlha shows no progress window and
 * leaves the owner window as it is: the caller shows progress for its whole
 * job. Unlha calls proc when it starts packing, at every member, at least
 * every 256 KiB of data packed and every 64 KiB checked after writing (the
 * numbers may then repeat); from any of its threads but never from two at once,
 * and never after it has returned. proc returns nonzero to cancel the call,
 * which then ends with UNLHA_ERROR_CANCELLED and changes nothing. Returns
 * UNLHA_OK. Optional for a library standing in: load it with GetProcAddress.
 */
typedef struct UNLHA_PROGRESS {
    unsigned long long bytesDone;  /* this call: files read plus old members copied */
    unsigned long long bytesTotal; /* never less than bytesDone; never goes back */
    unsigned filesDone;            /* new members of this call finished */
    unsigned filesTotal;           /* new members this call adds (folders included) */
    const char* member;            /* stored path being packed in the ANSI code page, each character it
                                      lacks as '_'; valid during the call of proc */
    const wchar_t* memberW;        /* the same path exactly, UTF-16; valid during the call of proc */
} UNLHA_PROGRESS;

#ifdef _WIN32
typedef int(WINAPI* UNLHA_PROGRESS_PROC)(const UNLHA_PROGRESS* progress, void* context);

#ifdef __cplusplus
extern "C" {
#endif
#ifdef UNLHA32_BUILDING
#define UNLHA32_API __declspec(dllexport)
#else
#define UNLHA32_API __declspec(dllimport)
#endif
UNLHA32_API int WINAPI Unlha(HWND window, LPCSTR command, LPSTR output, DWORD outputSize);
UNLHA32_API int WINAPI UnlhaW(HWND window, LPCWSTR command, LPWSTR output, DWORD outputSize);
UNLHA32_API int WINAPI UnlhaSetProgressProc(UNLHA_PROGRESS_PROC proc, void* context);
#ifdef __cplusplus
}
#endif
#endif

#endif
