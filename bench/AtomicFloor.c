/* The floor of any atomic update of a stretch of a file, for the benchmarks:
 * the old bytes to a new file, flushed; the folder flushed; the new bytes in
 * place, flushed; the new file removed. No checks, no errors looked at.
 *   atomic-floor FILE SOURCE-OFFSET TARGET-OFFSET LENGTH */
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    (void)argc;
    const int file = open(argv[1], O_RDWR), folder = open(".", O_RDONLY);
    const off_t source = atoll(argv[2]), target = atoll(argv[3]);
    const size_t length = (size_t)atoll(argv[4]);
    char *bytes = malloc(length), *old = malloc(length);
    pread(file, bytes, length, source);
    pread(file, old, length, target);
    const int journal = open("floor-journal", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    write(journal, old, length);
    fsync(journal);
    close(journal);
    fsync(folder);
    pwrite(file, bytes, length, target);
    fsync(file);
    unlink("floor-journal");
    return 0;
}
