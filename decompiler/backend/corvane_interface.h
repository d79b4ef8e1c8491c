/* The decompiler object's interface, shared by the library that serves it
   (decompiler/backend) and the program that calls it (Mirelund). Plain C.

   The library is created through platform/com.h: its entry point InprocCreateObject,
   asked for CORVANE_CLASS_ID with CORVANE_INTERFACE_ID, stores a CorvaneDecompiler*
   in *object. The object is never released; it lives until the program ends. */
#ifndef CORVANE_INTERFACE_H
#define CORVANE_INTERFACE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CORVANE_CLASS_ID "{58F5C228-D005-40AC-B078-3FE9C22DB809}"
#define CORVANE_INTERFACE_ID "{EDF7F956-02EA-4A27-9F64-80BE14321C9F}"

/* The library's file name as the program asks for it. */
#ifdef _WIN32
#define CORVANE_LIBRARY_FILE "Corvane.dll"
#else
#define CORVANE_LIBRARY_FILE "libcorvane.so"
#endif

/* The environment variables the library reads at each call: the decompiler command
   (a program and its arguments, split like a shell splits words, never run through a
   shell; the script's path is appended as the last argument, with "./" before a
   relative path that begins with "-") and the time limit per
   script in whole seconds (default CORVANE_DEFAULT_TIME_LIMIT), which holds for the
   command and for the built-in decompiler alike. A command runs in a process group
   of its own (a job on Windows) that is ended when the call returns, so nothing it
   started goes on writing; the built-in decompiler runs in a child process of its own
   (on Windows on a thread of its own), so that a chunk that crashes it or keeps it
   busy costs that one call, not the program. */
#define CORVANE_COMMAND_VARIABLE "CORVANE_DECOMPILER"
#define CORVANE_TIME_LIMIT_VARIABLE "CORVANE_TIME_LIMIT"
#define CORVANE_DEFAULT_TIME_LIMIT 60

/* Status codes of DecompileScript. 0 is success; every failure is negative. */
#define CORVANE_S_OK ((int32_t)0)
#define CORVANE_E_INVALIDARG ((int32_t)0x80070057u)   /* null path or result */
#define CORVANE_E_NOT_A_CHUNK ((int32_t)0x80040201u)  /* not a compiled Lua chunk */
#define CORVANE_E_NO_DECOMPILER ((int32_t)0x80040202u) /* no command named, none built in */
#define CORVANE_E_BAD_COMMAND ((int32_t)0x80040203u)  /* the command text cannot be split */
#define CORVANE_E_START ((int32_t)0x80040204u)        /* the command (or the built-in
                                                         decompiler's process) cannot be started */
#define CORVANE_E_FAILED ((int32_t)0x80040205u)       /* the decompiler reported failure */
#define CORVANE_E_TIMEOUT ((int32_t)0x80040206u)      /* stopped at the time limit (command
                                                         or built-in decompiler) */
#define CORVANE_E_READ ((int32_t)0x80040207u)         /* the script cannot be read */
#define CORVANE_E_WRITE ((int32_t)0x80040208u)        /* the output cannot be written */
#define CORVANE_E_EMPTY_OUTPUT ((int32_t)0x80040209u) /* success reported, nothing written */

/* The 16-bit result of DecompileScript: 0 on success, otherwise the kind of failure.
   1 to 6 are the built-in decompiler's own result codes. */
#define CORVANE_RESULT_OK 0
#define CORVANE_RESULT_NOT_A_CHUNK 1         /* no compiled Lua chunk */
#define CORVANE_RESULT_UNSUPPORTED_VERSION 2 /* a chunk of another Lua version or number format */
#define CORVANE_RESULT_DAMAGED_CHUNK 3       /* a Lua 4.0 chunk that is truncated or inconsistent */
#define CORVANE_RESULT_IO_ERROR 4            /* the script cannot be read or the output written */
#define CORVANE_RESULT_UNSUPPORTED_CODE 5    /* valid code the decompiler cannot rebuild */
#define CORVANE_RESULT_INTERNAL_ERROR 6      /* anything else, e.g. out of memory, or the
                                                built-in decompiler ended abnormally */
#define CORVANE_RESULT_NO_DECOMPILER 7       /* never returned while the built-in one is there */
#define CORVANE_RESULT_COMMAND_FAILED 8      /* the named command: bad text, not started, failed, no output */
#define CORVANE_RESULT_TIMED_OUT 9           /* the named command or the built-in decompiler
                                                was stopped at the time limit */

typedef struct CorvaneDecompiler CorvaneDecompiler;

typedef struct CorvaneDecompilerMethods {
    /* Decompiles the compiled Lua script at path (native path bytes, NUL-terminated)
       into path + ".lua", written through a temporary file and a rename so that an
       earlier output is replaced only by a complete new one. The script itself is
       never modified. reserved1 and reserved2 are -1 and 0 (true and false) from the
       caller and select nothing. *result receives CORVANE_RESULT_OK or the kind of
       failure (above). The built-in decompiler is used unless the environment names
       a command. Returns
       CORVANE_S_OK or one of the failure codes above; a failure leaves any earlier
       output in place. */
    int32_t (*DecompileScript)(CorvaneDecompiler* self, const char* path, int32_t reserved1,
                               int32_t reserved2, int16_t* result);
} CorvaneDecompilerMethods;

struct CorvaneDecompiler {
    const CorvaneDecompilerMethods* Methods;
};

#ifdef __cplusplus
}
#endif

#endif
