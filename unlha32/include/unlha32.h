/*
 * UNLHA32.DLL: writes LHA (.lzh) archives.
 *
 *   int WINAPI Unlha(HWND window, LPCSTR command, LPSTR output, DWORD outputSize);
 *
 * window      owner for the library's progress window; NULL shows no window.
 * command     zero-terminated command text in the system ANSI code page.
 * output      receives a one-line message (Shift-JIS on Japanese systems),
 *             always zero-terminated within outputSize; may be NULL when
 *             outputSize is 0. Empty on success.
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
 *              another therefore build one archive.
 *   -r         recurse: Folder\*.* takes everything below Folder; a wildcard
 *              member such as *.txt matches in the base folder and below.
 *   -x         store each member's path relative to the base directory
 *              (Folder\Sub\File.txt); without it only the file name is stored.
 *   -a1        include hidden and system files found by wildcards and
 *              recursion, and store each member's real attributes
 *              (read-only, hidden, system); without it they are skipped and
 *              members carry plain attributes. A file named outright is
 *              always taken.
 *   Switches combine: -rxa1.
 *   base-dir   the token after the archive that ends in a backslash; members
 *              are relative to it. Without it, members are relative to the
 *              current directory.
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
 * The archive is written to a temporary file in its own folder and renamed
 * over the old one only when complete, so a failure leaves the previous
 * archive exactly as it was.
 */
#ifndef UNLHA32_H
#define UNLHA32_H

#ifdef _WIN32
#include <windows.h>
#endif

#define UNLHA_OK                   0
#define UNLHA_ERROR_COMMAND        1  /* unknown command or switch, no archive, no member */
#define UNLHA_ERROR_NO_FILE        2  /* a member names nothing that exists */
#define UNLHA_ERROR_READ           3  /* a member file cannot be read (locked, no access) */
#define UNLHA_ERROR_WRITE          4  /* the archive cannot be written (access, disk full) */
#define UNLHA_ERROR_NO_FOLDER      5  /* the archive's folder does not exist */
#define UNLHA_ERROR_NAME           6  /* a name cannot be written in the ANSI code page */
#define UNLHA_ERROR_NOT_ARCHIVE    7  /* the archive exists but is not an LHA archive */
#define UNLHA_ERROR_TOO_LARGE      8  /* a member of 4 GiB or more */
#define UNLHA_ERROR_CANCELLED      9  /* the user pressed cancel in the progress window */
#define UNLHA_ERROR_INTERNAL      10  /* anything else (out of memory, ...) */

#ifdef _WIN32
#ifdef __cplusplus
extern "C" {
#endif
#ifdef UNLHA32_BUILDING
__declspec(dllexport)
#else
__declspec(dllimport)
#endif
int WINAPI Unlha(HWND window, LPCSTR command, LPSTR output, DWORD outputSize);
#ifdef __cplusplus
}
#endif
#endif

#endif
