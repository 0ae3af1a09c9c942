// Links a whole layer library against the layers it may use; see QXLayers.cmake.
int main()
{
    return 0;
}
