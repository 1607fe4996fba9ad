/* The floor an update run is measured against: the system calls of one successful run of the
 * Linux updater, in their order, made directly.
 *
 *     bench-floor INSTALLED NEW
 *
 * It claims the launcher's named object, opens the log in ~/.brickfall and writes its lines,
 * moves INSTALLED aside, looks for copies left beside it, moves NEW into place, deletes the
 * backup, syncing each moved file and its folder, and starts INSTALLED without waiting for it.
 * It checks nothing the updater would not fail on either: a failed call ends it with 1. */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

static _Noreturn void failed(const char* what) {
    perror(what);
    exit(1);
}

static void statOf(const char* path, int flags) {
    struct stat status;
    fstatat(AT_FDCWD, path, &status, flags);
}

/* The launcher's named object, held until the launcher is started. */
static int claimLauncherName(void) {
    char folder[4096];
    snprintf(folder, sizeof folder, "%s/veltrane-objects", getenv("XDG_RUNTIME_DIR"));
    statOf(getenv("XDG_RUNTIME_DIR"), 0);
    mkdir(folder, 0700);
    const int dir = open(folder, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_DIRECTORY);
    if (dir < 0) failed(folder);
    (void)geteuid();
    const int object = openat(dir, "VeltraneLauncher", O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (object < 0) failed("VeltraneLauncher");
    struct flock lock = {.l_type = F_WRLCK, .l_whence = SEEK_SET, .l_start = 0, .l_len = 1};
    if (fcntl(object, F_OFD_SETLK, &lock) != 0) failed("lock");
    lock.l_type = F_RDLCK;
    if (fcntl(object, F_OFD_SETLK, &lock) != 0) failed("lock");
    close(dir);
    return object;
}

static int openLog(void) {
    char folder[4096], file[4200];
    snprintf(folder, sizeof folder, "%s/.brickfall", getenv("HOME"));
    snprintf(file, sizeof file, "%s/updateLog.txt", folder);
    statOf(getenv("HOME"), 0);
    statOf(folder, AT_SYMLINK_NOFOLLOW);
    statOf(getenv("HOME"), 0);
    statOf(getenv("HOME"), AT_SYMLINK_NOFOLLOW);
    mkdir(folder, 0777);
    statOf(file, 0);
    const int log = open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (log < 0) failed(file);
    return log;
}

static void logLine(int log, const char* text) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    char line[4200];
    const int length = snprintf(line, sizeof line, "[Info: %lld.%07ld: NativeUpdaterWin32.cpp(1)] %s\n",
                                (long long)now.tv_sec, now.tv_nsec / 100, text);
    if (write(log, line, (size_t)length) != length) failed("log");
}

static void syncFile(const char* path) {
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || fsync(fd) != 0) failed(path);
    close(fd);
}

static void moveAndSync(const char* from, const char* to, const char* folder) {
    if (rename(from, to) != 0) failed(from);
    syncFile(to);
    syncFile(folder);
}

/* The updater lists the folder for copies an interrupted run left beside the installed file. */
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

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const char* installed = argv[1];
    const char* newVersion = argv[2];
    char backup[4200], folder[4096];
    snprintf(backup, sizeof backup, "%s.backup", installed);
    snprintf(folder, sizeof folder, "%s", installed);
    *strrchr(folder, '/') = '\0';

    const int launcherName = claimLauncherName();
    const int log = openLog();
    const time_t now = time(NULL);
    struct tm local;
    localtime_r(&now, &local);
    logLine(log, "going to update");
    logLine(log, "Launcher is definitely closed.");
    logLine(log, "Backing up previous version of the launcher...");

    statOf(installed, AT_SYMLINK_NOFOLLOW);
    statOf(backup, AT_SYMLINK_NOFOLLOW);
    statOf(folder, 0);
    statOf(installed, AT_SYMLINK_NOFOLLOW);
    statOf(backup, AT_SYMLINK_NOFOLLOW);
    moveAndSync(installed, backup, folder);
    logLine(log, "Previous version has been backed up.");
    logLine(log, "Installing new version of the launcher...");

    listFolder(folder);
    statOf(newVersion, AT_SYMLINK_NOFOLLOW);
    statOf(newVersion, AT_SYMLINK_NOFOLLOW);
    statOf(installed, AT_SYMLINK_NOFOLLOW);
    moveAndSync(newVersion, installed, folder);
    logLine(log, "Moved the new version into place successfully.");
    logLine(log, "Removing backup file");

    statOf(backup, AT_SYMLINK_NOFOLLOW);
    statOf(backup, AT_SYMLINK_NOFOLLOW);
    if (unlink(backup) != 0) failed(backup);
    logLine(log, "Removed backup successfully.");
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
    close(log);
    return 0;
}
