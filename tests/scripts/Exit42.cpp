// A stand-in for an interpreter of 32-bit programs: whatever it is handed,
// it ends with the status the probe of 32-bit code waits for.
int main()
{
    return 42;
}
