#ifndef STDFUSERVICE_H
#define STDFUSERVICE_H

/* The entry points of our DFU service library, libSTDFUService.so, which the firmware page's
 * wrapper loads at run time by the name "STDFUService" and resolves by name. The library keeps
 * one current file and one flashing operation for the whole process; every entry point may be
 * called from any thread, flashing itself runs on the library's own worker thread.
 *
 * Texts written into the caller's buffers are Windows-1251, always NUL-terminated and never
 * longer than the buffer sizes below. Paths are NUL-terminated, in the file system's encoding:
 * Windows-1251 on Windows, the local 8-bit encoding (UTF-8) elsewhere. */

#ifdef __cplusplus
extern "C"
{
#endif

/* Name under which the library is loaded (QLibrary adds "lib" and ".so"). */
#define STDFU_LIBRARY_NAME "STDFUService"

/* Buffer sizes, in bytes, including the terminating NUL. */
#define STDFU_MESSAGE_SIZE 300    /* reasons and progress texts */
#define STDFU_TARGET_NAME_SIZE 52 /* a target's name: at most 51 characters and NUL */
#define STDFU_REFRESH_SIZE 4      /* __Refresh writes one 32-bit value at most */

/* Results. */
#define STDFU_OK 0        /* done; for __Refresh: a boot loader is attached */
#define STDFU_FAILED (-1) /* failed, the message buffer holds the reason; also: no library */
#define STDFU_NOT_FOUND 1 /* __Refresh: no boot loader attached */
#define STDFU_PROGRESS_MAX 100
#define STDFU_FINISHED 101 /* __TimerProc: flashing finished, the buffer holds the final text */

/* __GetOperationCode. */
#define STDFU_OPERATION_NONE 0
#define STDFU_OPERATION_UPGRADE 1

#if defined(STDFU_BUILDING_LIBRARY)
#define STDFU_EXPORT __attribute__((visibility("default")))
#else
#define STDFU_EXPORT
#endif

    /* Reads and checks a DFU file; on 0 it becomes the current file of the queries below,
     * otherwise there is no current file and the message holds the reason. */
    STDFU_EXPORT int __GetFileInfo(char* message, const char* path);
    /* The current file's USB vendor id, product id, number of targets and version word
     * (bcdDevice); -1 without a current file. */
    STDFU_EXPORT int __GetVid(void);
    STDFU_EXPORT int __GetPid(void);
    STDFU_EXPORT int __GetTargets(void);
    STDFU_EXPORT int __GetBcd(void);
    /* Copies the name of target number `target` (1 = first) into name (STDFU_TARGET_NAME_SIZE
     * bytes); 0, or -1 with name empty when there is no such target. */
    STDFU_EXPORT int __GetNTarget(char* name, int target);
    /* Reads the file again and keeps it as the file to flash: 0, or -1 and the reason. */
    STDFU_EXPORT int __SetFile(char* message, const char* path);
    /* Looks for a boot loader of the file's vendor in DFU mode: STDFU_OK when attached, else
     * STDFU_NOT_FOUND. Writes the number of such devices as a 32-bit integer into slot (at
     * most STDFU_REFRESH_SIZE bytes; slot may be null). */
    STDFU_EXPORT int __Refresh(char* slot);
    /* Starts flashing the file given to __SetFile into the attached boot loader on the worker
     * thread: 0, or -1 and the reason. */
    STDFU_EXPORT int __LaunchUpgrade(char* message);
    /* Progress of the flashing: 0..100 percent with a status text, STDFU_FINISHED with a final
     * text, STDFU_FAILED with the reason (also when nothing was started). Reporting
     * STDFU_FINISHED or STDFU_FAILED ends the operation. */
    STDFU_EXPORT int __TimerProc(char* message);
    /* STDFU_OPERATION_UPGRADE while flashing runs or its end has not been reported yet. */
    STDFU_EXPORT int __GetOperationCode(void);
    /* Aborts the running flashing and waits for the worker to stop; the next __TimerProc
     * reports STDFU_FAILED. 0. */
    STDFU_EXPORT int __OnCancel(void);
    /* Leaves DFU mode: the attached boot loader starts the application. 0, or -1. */
    STDFU_EXPORT int __OnEnterApp(void);

    /* Pointer types of the entry points, for the wrapper that resolves them by name. */
    typedef int (*StdfuMessagePathFn)(char* message, const char* path);
    typedef int (*StdfuValueFn)(void);
    typedef int (*StdfuNameFn)(char* name, int target);
    typedef int (*StdfuBufferFn)(char* buffer);

#ifdef __cplusplus
}
#endif

#endif /* STDFUSERVICE_H */
