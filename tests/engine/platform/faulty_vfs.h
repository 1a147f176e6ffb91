#pragma once

// A SQLite VFS that passes everything to the system's own VFS but fails on demand, the way a full
// disk, a failing disk or a file one may not write fails. While a FaultyVfs lives it is the
// default VFS of the process, so code under test opens its databases through it unchanged.

#include <sqlite3.h>

#include <atomic>
#include <cstring>

namespace sqlite_test {

class FaultyVfs {
  public:
    // What fails, as the SQLite result code the operation returns (SQLITE_OK: nothing fails).
    // The faults apply to main database files only; their logs are opened unchanged.
    struct Faults {
        std::atomic<int> open = SQLITE_OK;   // opening the file
        std::atomic<int> shm = SQLITE_OK;    // mapping its shared-memory index (-shm)
        std::atomic<int> read = SQLITE_OK;   // every read of it
        std::atomic<bool> readOnly = false;  // opened for reading only, as a file of mode 0444
        // Writes to any file (log included) that fail once `writesLeft` have gone through.
        std::atomic<int> write = SQLITE_OK;
        std::atomic<int> writesLeft = 0;
    };

    FaultyVfs() {
        real = sqlite3_vfs_find(nullptr);
        vfs = *real;
        vfs.zName = "brimtol-faulty";
        vfs.pNext = nullptr;
        vfs.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
        vfs.xOpen = &Open;
        Active() = this;
        sqlite3_vfs_register(&vfs, 1);
    }
    ~FaultyVfs() {
        sqlite3_vfs_unregister(&vfs);
        sqlite3_vfs_register(real, 1);
        Active() = nullptr;
    }
    FaultyVfs(const FaultyVfs&) = delete;
    FaultyVfs& operator=(const FaultyVfs&) = delete;

    // Ends every fault at once.
    void Heal() {
        faults.open = faults.shm = faults.read = faults.write = SQLITE_OK;
        faults.readOnly = false;
    }

    Faults faults;

  private:
    // Our file, with the system VFS's own file right behind it.
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
        bool mainDb;
    };

    static FaultyVfs*& Active() {
        static FaultyVfs* active = nullptr;
        return active;
    }
    static Faults& Now() { return Active()->faults; }
    static sqlite3_file* Real(sqlite3_file* file) { return reinterpret_cast<File*>(file)->real; }
    static bool MainDb(sqlite3_file* file) { return reinterpret_cast<File*>(file)->mainDb; }

    static int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        File* ours = reinterpret_cast<File*>(file);
        ours->base.pMethods = nullptr;
        ours->real = reinterpret_cast<sqlite3_file*>(ours + 1);
        ours->mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
        if (ours->mainDb && Now().open != SQLITE_OK) {
            return Now().open;
        }
        if (ours->mainDb && Now().readOnly) {
            flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        }
        sqlite3_vfs* system = Active()->real;
        const int code = system->xOpen(system, name, ours->real, flags, outFlags);
        if (ours->real->pMethods != nullptr) {
            Methods().iVersion = ours->real->pMethods->iVersion;
            ours->base.pMethods = &Methods();
        }
        return code;
    }

    static int Close(sqlite3_file* file) { return Real(file)->pMethods->xClose(Real(file)); }
    static int Read(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset) {
        if (MainDb(file) && Now().read != SQLITE_OK) {
            return Now().read;
        }
        return Real(file)->pMethods->xRead(Real(file), data, amount, offset);
    }
    static int Write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
        if (Now().write != SQLITE_OK && Now().writesLeft-- <= 0) {
            return Now().write;
        }
        return Real(file)->pMethods->xWrite(Real(file), data, amount, offset);
    }
    static int Truncate(sqlite3_file* file, sqlite3_int64 size) {
        return Real(file)->pMethods->xTruncate(Real(file), size);
    }
    static int Sync(sqlite3_file* file, int flags) {
        return Real(file)->pMethods->xSync(Real(file), flags);
    }
    static int FileSize(sqlite3_file* file, sqlite3_int64* size) {
        return Real(file)->pMethods->xFileSize(Real(file), size);
    }
    static int Lock(sqlite3_file* file, int level) {
        return Real(file)->pMethods->xLock(Real(file), level);
    }
    static int Unlock(sqlite3_file* file, int level) {
        return Real(file)->pMethods->xUnlock(Real(file), level);
    }
    static int CheckReservedLock(sqlite3_file* file, int* reserved) {
        return Real(file)->pMethods->xCheckReservedLock(Real(file), reserved);
    }
    static int FileControl(sqlite3_file* file, int op, void* argument) {
        return Real(file)->pMethods->xFileControl(Real(file), op, argument);
    }
    static int SectorSize(sqlite3_file* file) {
        return Real(file)->pMethods->xSectorSize(Real(file));
    }
    static int DeviceCharacteristics(sqlite3_file* file) {
        return Real(file)->pMethods->xDeviceCharacteristics(Real(file));
    }
    static int ShmMap(sqlite3_file* file, int page, int size, int extend, void volatile** at) {
        if (Now().shm != SQLITE_OK) {
            return Now().shm;
        }
        return Real(file)->pMethods->xShmMap(Real(file), page, size, extend, at);
    }
    static int ShmLock(sqlite3_file* file, int offset, int count, int flags) {
        return Real(file)->pMethods->xShmLock(Real(file), offset, count, flags);
    }
    static void ShmBarrier(sqlite3_file* file) { Real(file)->pMethods->xShmBarrier(Real(file)); }
    static int ShmUnmap(sqlite3_file* file, int deleteFlag) {
        return Real(file)->pMethods->xShmUnmap(Real(file), deleteFlag);
    }
    static int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** at) {
        return Real(file)->pMethods->xFetch(Real(file), offset, amount, at);
    }
    static int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* at) {
        return Real(file)->pMethods->xUnfetch(Real(file), offset, at);
    }

    static sqlite3_io_methods& Methods() {
        static sqlite3_io_methods methods = {
            3,
            &Close,
            &Read,
            &Write,
            &Truncate,
            &Sync,
            &FileSize,
            &Lock,
            &Unlock,
            &CheckReservedLock,
            &FileControl,
            &SectorSize,
            &DeviceCharacteristics,
            &ShmMap,
            &ShmLock,
            &ShmBarrier,
            &ShmUnmap,
            &Fetch,
            &Unfetch,
        };
        return methods;
    }

    sqlite3_vfs* real = nullptr;
    sqlite3_vfs vfs{};
};

}  // namespace sqlite_test
