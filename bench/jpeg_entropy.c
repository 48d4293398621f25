/* How much of decoding a JPEG is reading its compressed data: decodes IN at SCALE/8 either completely
 * ("full") or skipping every row but the last ("skip", which libjpeg-turbo does by entropy decoding alone).
 * Time both with hyperfine; the ratio is the share the program's decoders each repeat for the rows above
 * their own.
 * build: cc -O2 jpeg_entropy.c -o jpeg_entropy -ljpeg
 * usage: jpeg_entropy IN.jpg SCALE full|skip
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <jpeglib.h>

int main(int argc, char** argv)
{
    if (argc != 4 || (strcmp(argv[3], "full") != 0 && strcmp(argv[3], "skip") != 0)) {
        fprintf(stderr, "usage: %s IN.jpg SCALE full|skip\n", argv[0]);
        return 2;
    }
    FILE* file = fopen(argv[1], "rb");
    if (!file) {
        perror(argv[1]);
        return 1;
    }
    fseek(file, 0, SEEK_END);
    const long size = ftell(file);
    fseek(file, 0, SEEK_SET);
    unsigned char* data = malloc((size_t) size);
    if (!data || fread(data, 1, (size_t) size, file) != (size_t) size) {
        fprintf(stderr, "%s: cannot be read\n", argv[1]);
        return 1;
    }
    fclose(file);

    struct jpeg_decompress_struct info;
    struct jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, (unsigned long) size);
    jpeg_read_header(&info, TRUE);
    info.scale_num = (unsigned) atoi(argv[2]);
    info.scale_denom = 8;
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    unsigned char* row = malloc((size_t) info.output_width * 4);
    JSAMPROW rows[1] = { row };
    if (strcmp(argv[3], "skip") == 0)
        jpeg_skip_scanlines(&info, info.output_height - 1);
    while (info.output_scanline < info.output_height)
        jpeg_read_scanlines(&info, rows, 1);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    free(row);
    free(data);
    return 0;
}
