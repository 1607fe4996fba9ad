/* The floor an update run is measured against: the system calls of one successful run of the
 * Linux updater, in their order, made directly.
 *
 *     bench-floor INSTALLED NEW
 *
 * It claims the launcher's named object and opens the log in ~/.brickfall, then makes NEW
 * ready while INSTALLED still stands: it reads NEW's ELF header and program headers, lists
 * the folder for copies left by ended updaters, makes and removes a hard link beside
 * INSTALLED, and opens NEW for writing and deletion to sync it. It moves INSTALLED aside as
 * the backup and NEW into place, syncing that and the folder, deletes the backup and lists
 * the folder again, writes updateOutcome.json beside the log through a temporary file, and
 * starts INSTALLED without waiting for it. Every open of a file takes the updater's sharing
 * locks on the same marker bytes, and every lookup the updater makes before a call is made
 * here too: `strace -f` of a run of each lists the same calls in the same order, but for the
 * paths, the lengths of the lines written and the process ids. It checks nothing the updater
 * would not fail on either: a failed call ends it with 1. */
#define _GNU_SOURCE
#include <dirent.h>
#include <elf.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

enum { READ_KIND = 1, WRITE_KIND = 2, DELETE_KIND = 4, ALL_KINDS = 7 };

static _Noreturn void failed(const char* what) {
    perror(what);
    exit(1);
}

static char* joined(const char* first, const char* second) {
    char* text;
    if (asprintf(&text, "%s%s", first, second) < 0) failed("asprintf");
    return text;
}

static void statOf(const char* path, int flags) {
    struct stat status;
    fstatat(AT_FDCWD, path, &status, flags);
}

static void statOfFile(int fd) {
    struct stat status;
    if (fstat(fd, &status) != 0) failed("fstat");
}

static int byteLock(int fd, int command, short type, off_t byte) {
    struct flock lock = {.l_type = type, .l_whence = SEEK_SET, .l_start = byte, .l_len = 1};
    return fcntl(fd, command, &lock);
}

/* The marker bytes of the updater's sharing locks: one per kind of access had, then one per
 * kind not shared, past any end of file. */
static off_t hasByte(int kind) { return LLONG_MAX - 16 + kind; }
static off_t deniesByte(int kind) { return LLONG_MAX - 13 + kind; }
/* The guard's byte, after them: read-locked, then checked that no other description holds it. */
static const off_t guardByte = LLONG_MAX - 10;

/* Fails unless no other description holds byte. */
static void checkFree(int fd, off_t byte) {
    struct flock other = {.l_type = F_WRLCK, .l_whence = SEEK_SET, .l_start = byte, .l_len = 1};
    if (fcntl(fd, F_OFD_GETLK, &other) != 0 || other.l_type != F_UNLCK) failed("sharing");
}

/* Takes fd's bytes for the kinds in access and those shared leaves out, under the guard, and
 * checks that no other description holds the bytes that exclude them. */
static void claim(int fd, unsigned access, unsigned shared) {
    statOfFile(fd);
    if (byteLock(fd, F_OFD_SETLK, F_RDLCK, guardByte) != 0) failed("guard");
    checkFree(fd, guardByte);
    for (int kind = 0; kind < 3; ++kind) {
        if ((access & (1u << kind)) != 0 && byteLock(fd, F_OFD_SETLK, F_RDLCK, hasByte(kind)) != 0) failed("lock");
        if ((shared & (1u << kind)) == 0 && byteLock(fd, F_OFD_SETLK, F_RDLCK, deniesByte(kind)) != 0) failed("lock");
    }
    for (int kind = 0; kind < 3; ++kind) {
        if ((access & (1u << kind)) != 0) checkFree(fd, deniesByte(kind));
        if ((shared & (1u << kind)) == 0) checkFree(fd, hasByte(kind));
    }
    byteLock(fd, F_OFD_SETLK, F_UNLCK, guardByte);
}

/* A data handle as the updater opens one: a writer's descriptor reads too, to carry its
 * locks; the file is looked at once more before the claim. */
static int openClaimed(const char* path, int flags, unsigned access, unsigned shared) {
    statOf(path, 0);
    const int fd = open(path, flags, 0666);
    if (fd < 0) failed(path);
    statOfFile(fd);
    claim(fd, access, shared);
    return fd;
}

/* A stream of the runtime's: the read-only bit looked at, the file opened and claimed, then
 * emptied. */
static FILE* openStream(const char* path) {
    statOf(path, 0);
    const int fd = openClaimed(path, O_RDWR | O_CREAT | O_NOCTTY | O_CLOEXEC, WRITE_KIND, READ_KIND | WRITE_KIND);
    if (ftruncate(fd, 0) != 0) failed(path);
    FILE* stream = fdopen(fd, "w");
    if (stream == NULL) failed(path);
    return stream;
}

/* The updater's hold on the entry at path, for deleting or renaming it: opened without
 * following a link, then reopened through that descriptor and claimed. */
static int claimEntry(const char* path) {
    const int entry = open(path, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (entry < 0) failed(path);
    statOfFile(entry);
    char self[64];
    snprintf(self, sizeof self, "/proc/self/fd/%d", entry);
    const int file = open(self, O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (file < 0) failed(path);
    claim(file, DELETE_KIND, ALL_KINDS);
    close(entry);
    return file;
}

/* The launcher's named object, held until the launcher is started. */
static int claimLauncherName(void) {
    char* folder = joined(getenv("XDG_RUNTIME_DIR"), "/veltrane-objects");
    statOf(getenv("XDG_RUNTIME_DIR"), 0);
    mkdir(folder, 0700);
    const int dir = open(folder, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_DIRECTORY);
    if (dir < 0) failed(folder);
    statOfFile(dir);
    (void)geteuid();
    const int object = openat(dir, "VeltraneLauncher", O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (object < 0) failed("VeltraneLauncher");
    if (byteLock(object, F_OFD_SETLK, F_WRLCK, 0) != 0) failed("lock");
    if (byteLock(object, F_OFD_SETLK, F_RDLCK, 0) != 0) failed("lock");
    close(dir);
    free(folder);
    return object;
}

static FILE* openLog(const char* folder) {
    char* file = joined(folder, "/updateLog.txt");
    statOf(getenv("HOME"), 0);
    statOf(folder, AT_SYMLINK_NOFOLLOW);
    statOf(getenv("HOME"), 0);
    statOf(getenv("HOME"), AT_SYMLINK_NOFOLLOW);
    mkdir(folder, 0777);
    FILE* log = openStream(file);
    free(file);
    return log;
}

/* Now in UTC, as the log and the outcome record write it. */
static void utcTime(char* text, size_t size) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm utc;
    gmtime_r(&now.tv_sec, &utc);
    const size_t length = strftime(text, size, "%Y-%m-%d %H:%M:%S", &utc);
    snprintf(text + length, size - length, ".%07ld", now.tv_nsec / 100);
}

/* Each line goes to the file as it is logged. */
static void logLine(FILE* log, const char* format, ...) {
    char stamp[64];
    utcTime(stamp, sizeof stamp);
    fprintf(log, "[Info: %s: NativeUpdaterWin32.cpp(1)] ", stamp);
    va_list arguments;
    va_start(arguments, format);
    vfprintf(log, format, arguments);
    va_end(arguments);
    fputc('\n', log);
    if (fflush(log) != 0) failed("log");
}

static void readAt(int fd, off_t offset, void* buffer, size_t size) {
    /* The updater's handle asks for its descriptor's mode before each seek and each read. */
    fcntl(fd, F_GETFL);
    if (lseek(fd, offset, SEEK_SET) != offset) failed("seek");
    fcntl(fd, F_GETFL);
    if (read(fd, buffer, size) != (ssize_t)size) failed("read");
}

/* The updater's check that the new version is a complete program, for an ELF one: its
 * identification, the rest of its header, then each program header. */
static void checkProgram(const char* path) {
    const int fd = openClaimed(path, O_RDONLY | O_NOCTTY | O_CLOEXEC, READ_KIND, ALL_KINDS);
    statOfFile(fd);
    Elf64_Ehdr header;
    readAt(fd, 0, header.e_ident, EI_NIDENT);
    readAt(fd, EI_NIDENT, (char*)&header + EI_NIDENT, sizeof header - EI_NIDENT);
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr programHeader;
        readAt(fd, (off_t)(header.e_phoff + (Elf64_Off)i * header.e_phentsize), &programHeader, sizeof programHeader);
    }
    close(fd);
}

/* The updater lists the folder for copies an ended run left beside the installed file. */
static void listFolder(const char* folder) {
    DIR* listing = opendir(folder);
    if (listing == NULL) failed(folder);
    struct dirent* entry;
    while ((entry = readdir(listing)) != NULL) {
        struct stat status;
        fstatat(dirfd(listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW);
    }
    closedir(listing);
}

/* As the updater deletes: the read-only attribute looked at, then the entry (a folder is
 * refused), the entry claimed, a running program looked for (it cannot be opened for
 * writing), then the name removed. */
static void deleteFile(const char* path) {
    statOf(path, AT_SYMLINK_NOFOLLOW);
    statOf(path, AT_SYMLINK_NOFOLLOW);
    const int claimed = claimEntry(path);
    statOf(path, AT_SYMLINK_NOFOLLOW);
    const int writer = open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (writer >= 0) close(writer);
    if (unlink(path) != 0) failed(path);
    close(claimed);
}

static void syncFile(const char* path) {
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || fsync(fd) != 0) failed(path);
    close(fd);
}

/* A rename of the updater's: the source looked up and claimed for delete, the target looked
 * up, then with writeThrough the target and its folder synced. */
static void move(const char* from, const char* to, const char* folder, int writeThrough) {
    statOf(from, AT_SYMLINK_NOFOLLOW);
    const int claimed = claimEntry(from);
    statOf(to, AT_SYMLINK_NOFOLLOW);
    if (rename(from, to) != 0) failed(from);
    if (writeThrough) {
        syncFile(to);
        syncFile(folder);
    }
    close(claimed);
}

/* The new version opened for writing and deletion, and synced. */
static void flushFile(const char* path) {
    statOf(path, AT_SYMLINK_NOFOLLOW);
    const int fd = openClaimed(path, O_RDWR | O_NOCTTY | O_CLOEXEC, WRITE_KIND | DELETE_KIND, ALL_KINDS);
    fcntl(fd, F_GETFL);
    if (fsync(fd) != 0) failed(path);
    close(fd);
}

static void recordOutcome(const char* logFolder, const char* installed, const char* newVersion, const char* backup) {
    char* record = joined(logFolder, "/updateOutcome.json");
    char* temporary = joined(record, ".tmp");
    statOf(getenv("HOME"), 0);
    statOf(logFolder, AT_SYMLINK_NOFOLLOW);
    FILE* stream = openStream(temporary);
    char stamp[64];
    utcTime(stamp, sizeof stamp);
    fprintf(stream,
            "{\"format\": 1, \"result\": \"COMPLETE_SUCCESS\", \"failedStep\": null, \"error\": 0, \"installed\": \"%s\", "
            "\"newVersion\": \"%s\", \"backup\": \"%s\", \"time\": \"%s\"}\n",
            installed, newVersion, backup, stamp);
    if (fclose(stream) != 0) failed(temporary);
    move(temporary, record, logFolder, 1);
    free(temporary);
    free(record);
}

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const char* installed = argv[1];
    const char* newVersion = argv[2];
    char* backup = joined(installed, ".backup");
    char* folder = strndup(installed, (size_t)(strrchr(installed, '/') - installed));
    char* logFolder = joined(getenv("HOME"), "/.brickfall");

    const int launcherName = claimLauncherName();
    FILE* log = openLog(logFolder);
    const time_t now = time(NULL);
    struct tm local;
    localtime_r(&now, &local);
    char localStamp[32];
    strftime(localStamp, sizeof localStamp, "%d-%m-%Y %H:%M:%S", &local);
    logLine(log, "%s - going to update %s using %s", localStamp, installed, newVersion);
    logLine(log, "Launcher is definitely closed.");
    logLine(log, "Backing up previous version of the launcher...");

    /* Whether only the backup stands; then the new version must be a file. */
    statOf(installed, AT_SYMLINK_NOFOLLOW);
    char* copy;
    if (asprintf(&copy, "%s.%d.partial", installed, (int)getpid()) < 0) failed("asprintf");
    statOf(newVersion, AT_SYMLINK_NOFOLLOW);
    checkProgram(newVersion);
    listFolder(folder);
    if (link(newVersion, copy) != 0) failed(copy);
    deleteFile(copy);
    flushFile(newVersion);

    /* The backup's read-only attribute is looked at first; the missing name's folder is
     * looked at as the updater tells a missing file from a missing path. */
    statOf(backup, AT_SYMLINK_NOFOLLOW);
    statOf(folder, 0);
    move(installed, backup, folder, 0);
    move(newVersion, installed, folder, 1);
    logLine(log, "Previous version has been backed up as %s.", backup);
    logLine(log, "Installing new version of the launcher...");
    logLine(log, "Moved %s to %s successfully.", newVersion, installed);
    logLine(log, "Removing backup file %s", backup);

    deleteFile(backup);
    listFolder(folder);
    logLine(log, "Removed backup %s successfully.", backup);
    recordOutcome(logFolder, installed, newVersion, backup);
    logLine(log, "Update succeeded!");
    close(launcherName);

    /* As the updater starts it: no descriptor beyond the standard ones, no signal blocked
     * or ignored. */
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t launcher;
    char* const launcherArguments[] = {(char*)installed, NULL};
    if (posix_spawn(&launcher, installed, &actions, &attributes, launcherArguments, environ) != 0) failed(installed);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    waitpid(launcher, NULL, WNOHANG);
    fclose(log);
    free(copy);
    free(logFolder);
    free(folder);
    free(backup);
    return 0;
}
