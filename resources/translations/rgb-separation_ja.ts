<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>Application</name>
    <message>
        <source>RGB Separation</source>
        <translation>三色分解</translation>
    </message>
</context>
<context>
    <name>Form1</name>
    <message>
        <source>原画像</source>
        <translation>原画像</translation>
    </message>
    <message>
        <source>The picture to separate. A press on a point shows that pixel&apos;s red, green and blue values under R, G and B.</source>
        <translation>分解する画像です。点を押すと、その画素の赤・緑・青の値が R、G、B の下に表示されます。</translation>
    </message>
    <message>
        <source>反転画像</source>
        <translation>反転画像</translation>
    </message>
    <message>
        <source>The inverted picture, painted by 三色分解.</source>
        <translation>反転した画像です。三色分解で描かれます。</translation>
    </message>
    <message>
        <source>R 画像</source>
        <translation>R 画像</translation>
    </message>
    <message>
        <source>The red component, painted by 三色分解.</source>
        <translation>赤の成分です。三色分解で描かれます。</translation>
    </message>
    <message>
        <source>G 画像</source>
        <translation>G 画像</translation>
    </message>
    <message>
        <source>The green component, painted by 三色分解.</source>
        <translation>緑の成分です。三色分解で描かれます。</translation>
    </message>
    <message>
        <source>B 画像</source>
        <translation>B 画像</translation>
    </message>
    <message>
        <source>The blue component, painted by 三色分解.</source>
        <translation>青の成分です。三色分解で描かれます。</translation>
    </message>
    <message>
        <source>合成画像</source>
        <translation>合成画像</translation>
    </message>
    <message>
        <source>R, G and B put together by 合成, each at its percentage.</source>
        <translation>合成で R、G、B をそれぞれの割合で合わせた画像です。</translation>
    </message>
    <message>
        <source>R %</source>
        <translation>R %</translation>
    </message>
    <message>
        <source>Percentage of red that 合成 uses, 0 to 500.</source>
        <translation>合成で使う赤の割合です（0～500）。</translation>
    </message>
    <message>
        <source>G %</source>
        <translation>G %</translation>
    </message>
    <message>
        <source>Percentage of green that 合成 uses, 0 to 500.</source>
        <translation>合成で使う緑の割合です（0～500）。</translation>
    </message>
    <message>
        <source>B %</source>
        <translation>B %</translation>
    </message>
    <message>
        <source>Percentage of blue that 合成 uses, 0 to 500.</source>
        <translation>合成で使う青の割合です（0～500）。</translation>
    </message>
    <message>
        <source>The value of the R % scroll bar.</source>
        <translation>R % スクロールバーの値です。</translation>
    </message>
    <message>
        <source>The value of the G % scroll bar.</source>
        <translation>G % スクロールバーの値です。</translation>
    </message>
    <message>
        <source>The value of the B % scroll bar.</source>
        <translation>B % スクロールバーの値です。</translation>
    </message>
    <message>
        <source>The red value of the pixel last pressed in 原画像.</source>
        <translation>原画像で最後に押した画素の赤の値です。</translation>
    </message>
    <message>
        <source>The green value of the pixel last pressed in 原画像.</source>
        <translation>原画像で最後に押した画素の緑の値です。</translation>
    </message>
    <message>
        <source>The blue value of the pixel last pressed in 原画像.</source>
        <translation>原画像で最後に押した画素の青の値です。</translation>
    </message>
    <message>
        <source>Help tip</source>
        <translation>ヘルプ</translation>
    </message>
    <message>
        <source>Tells what the button under the pointer does.</source>
        <translation>ポインターの下のボタンが何をするかを表示します。</translation>
    </message>
    <message>
        <source>R,G,B,and Reverse Pictures are drawn</source>
        <translation>R、G、B の画像と反転画像を描きます</translation>
    </message>
    <message>
        <source>Choose a picture, and it appears at the left box.</source>
        <translation>画像を選ぶと、左の枠に表示されます。</translation>
    </message>
    <message>
        <source>%1, x %2–%3, y %4–%5 of %6 × %7</source>
        <translation>%1、%6 × %7 のうち x %2～%3、y %4～%5</translation>
    </message>
    <message>
        <source>Wheel, Shift+wheel or arrow keys: move
Ctrl+wheel or Ctrl+plus/minus: zoom
F: whole picture, Ctrl+0: own size</source>
        <translation>ホイール、Shift+ホイール、矢印キー: 移動
Ctrl+ホイール、Ctrl+プラス／マイナス: 拡大・縮小
F: 画像全体、Ctrl+0: 等倍</translation>
    </message>
    <message>
        <source>%1. %2</source>
        <translation>%1。%2</translation>
    </message>
</context>
<context>
    <name>PictureFile</name>
    <message>
        <source>Cannot save “%1”:
%2</source>
        <translation>「%1」を保存できません:
%2</translation>
    </message>
    <message>
        <source>a picture is saved as PNG, JPEG or BMP: end the name with .png, .jpg or .bmp.</source>
        <translation>画像は PNG、JPEG、BMP のいずれかで保存します。名前の最後を .png、.jpg、.bmp のどれかにしてください。</translation>
    </message>
</context>
<context>
    <name>PictureMenu</name>
    <message>
        <source>&amp;Copy</source>
        <translation>コピー(&amp;C)</translation>
    </message>
    <message>
        <source>&amp;Save As…</source>
        <translation>名前を付けて保存(&amp;S)…</translation>
    </message>
</context>
<context>
    <name>TransferredPicture</name>
    <message>
        <source>the clipboard</source>
        <translation>クリップボード</translation>
    </message>
    <message>
        <source>it holds no picture.</source>
        <translation>画像が入っていません。</translation>
    </message>
    <message>
        <source>only a picture file on this computer can be opened, not one from the web; save it first, then open the saved file.</source>
        <translation>開けるのはこのコンピューターにある画像ファイルだけで、ウェブ上のものは開けません。先に保存してから、保存したファイルを開いてください。</translation>
    </message>
    <message>
        <source>this is text, not a picture or a picture file.</source>
        <translation>これは文字で、画像でも画像ファイルでもありません。</translation>
    </message>
    <message>
        <source>the dropped data</source>
        <translation>ドロップされたデータ</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>rgb-separation: %1 files given; opening only the first, %2
</source>
        <translation>rgb-separation: ファイルが %1 個指定されました。最初のファイル %2 だけを開きます
</translation>
    </message>
</context>
<context>
    <name>picture</name>
    <message>
        <source>Cannot open “%1”:
%2</source>
        <translation>「%1」を開けません:
%2</translation>
    </message>
    <message>
        <source>its header is of an unknown kind</source>
        <translation>ヘッダーの種類が不明です</translation>
    </message>
    <message>
        <source>the BMP picture in it is compressed in an OS/2 way (%1) this program does not read.</source>
        <translation>この BMP 画像は、このプログラムが読めない OS/2 の方式（%1）で圧縮されています。</translation>
    </message>
    <message>
        <source>the BMP picture in it holds a %1 picture, which this program does not read inside a BMP.</source>
        <translation>この BMP 画像は中に %1 画像を含んでいます。このプログラムは BMP の中の %1 画像を読めません。</translation>
    </message>
    <message>
        <source>its size cannot be read</source>
        <translation>大きさを読み取れません</translation>
    </message>
    <message>
        <source>%1 bits a pixel with compression %2</source>
        <translation>1 画素 %1 ビットで圧縮方式 %2 です</translation>
    </message>
    <message>
        <source>its compressed rows run top down</source>
        <translation>圧縮された行が上から下の順に並んでいます</translation>
    </message>
    <message>
        <source>this program reads JPEG, PNG, BMP, GIF, TIFF, WebP, HEIF, AVIF, PPM, PGM, PBM, TGA and ICO pictures.</source>
        <translation>このプログラムが読めるのは JPEG、PNG、BMP、GIF、TIFF、WebP、HEIF、AVIF、PPM、PGM、PBM、TGA、ICO の画像です。</translation>
    </message>
    <message>
        <source>a JPEG 2000 picture</source>
        <translation>JPEG 2000 画像</translation>
    </message>
    <message>
        <source>a JPEG XL picture</source>
        <translation>JPEG XL 画像</translation>
    </message>
    <message>
        <source>a Photoshop picture</source>
        <translation>Photoshop 画像</translation>
    </message>
    <message>
        <source>an ICNS picture</source>
        <translation>ICNS 画像</translation>
    </message>
    <message>
        <source>an XPM picture</source>
        <translation>XPM 画像</translation>
    </message>
    <message>
        <source>a QOI picture</source>
        <translation>QOI 画像</translation>
    </message>
    <message>
        <source>a DDS picture</source>
        <translation>DDS 画像</translation>
    </message>
    <message>
        <source>a cursor (CUR), not a picture</source>
        <translation>画像ではなくカーソル（CUR）</translation>
    </message>
    <message>
        <source>it is %1; %2</source>
        <translation>これは%1です。%2</translation>
    </message>
    <message>
        <source>it is not a picture in a format this program reads; %1</source>
        <translation>このプログラムが読める形式の画像ではありません。%1</translation>
    </message>
    <message>
        <source>it holds no image</source>
        <translation>画像が入っていません</translation>
    </message>
    <message>
        <source>it is a GIF whose LZW codes start at %1 bits, more than the 8 the format allows, which this program cannot read.</source>
        <translation>この GIF は LZW 符号が %1 ビットから始まっています。形式で許される 8 ビットを超えているため、このプログラムでは読めません。</translation>
    </message>
    <message>
        <source>its screen has no pixels</source>
        <translation>画面に画素がありません</translation>
    </message>
    <message>
        <source>it is a GIF without a colour table, which gives its pixels no colours this program could show.</source>
        <translation>この GIF にはカラーテーブルがなく、画素の色が決まらないため、このプログラムでは表示できません。</translation>
    </message>
    <message>
        <source>an item of an unknown kind</source>
        <translation>種類の不明なアイテムです</translation>
    </message>
    <message>
        <source>its decoder configuration cannot be read</source>
        <translation>デコーダーの設定を読み取れません</translation>
    </message>
    <message>
        <source>its coded data runs past its end</source>
        <translation>符号化データが終わりを越えています</translation>
    </message>
    <message>
        <source>its coded picture is larger than its header says</source>
        <translation>符号化された画像がヘッダーの示す大きさより大きいです</translation>
    </message>
    <message>
        <source>its picture cannot be decoded</source>
        <translation>画像をデコードできません</translation>
    </message>
    <message>
        <source>its channels differ in depth</source>
        <translation>チャンネルごとにビット深度が違います</translation>
    </message>
    <message>
        <source>it holds no coded data</source>
        <translation>符号化データが入っていません</translation>
    </message>
    <message>
        <source>it is an AVIF picture of a kind this program cannot read (%1).</source>
        <translation>このプログラムでは読めない種類の AVIF 画像です（%1）。</translation>
    </message>
    <message>
        <source>it is a HEIF picture of a kind this program cannot read (%1).</source>
        <translation>このプログラムでは読めない種類の HEIF 画像です（%1）。</translation>
    </message>
    <message>
        <source>its colours cannot be read</source>
        <translation>色を読み取れません</translation>
    </message>
    <message>
        <source>its picture is smaller than its header says</source>
        <translation>画像がヘッダーの示す大きさより小さいです</translation>
    </message>
    <message>
        <source>its boxes cannot be read</source>
        <translation>ボックスを読み取れません</translation>
    </message>
    <message>
        <source>a tile cannot be read</source>
        <translation>タイルを読み取れません</translation>
    </message>
    <message>
        <source>it is a HEIF or AVIF picture, and libheif, which reads them, cannot be loaded (%1).</source>
        <translation>HEIF または AVIF の画像ですが、それを読むための libheif を読み込めません（%1）。</translation>
    </message>
    <message>
        <source>it holds no picture</source>
        <translation>画像が入っていません</translation>
    </message>
    <message>
        <source>its size or depth cannot be read</source>
        <translation>大きさかビット深度を読み取れません</translation>
    </message>
    <message>
        <source>it is a 12-bit JPEG, which this program cannot read.</source>
        <translation>12 ビットの JPEG で、このプログラムでは読めません。</translation>
    </message>
    <message>
        <source>an earlier pass over the decode failed</source>
        <translation>デコードの前の段階で失敗しました</translation>
    </message>
    <message>
        <source>its header is not three numbers</source>
        <translation>ヘッダーが 3 つの数になっていません</translation>
    </message>
    <message>
        <source>its largest sample value is not 1 to 65535</source>
        <translation>最大のサンプル値が 1～65535 の範囲にありません</translation>
    </message>
    <message>
        <source>a sample is larger than its largest value, %1</source>
        <translation>最大値 %1 を超えるサンプルがあります</translation>
    </message>
    <message>
        <source>a pixel is not 0 or 1</source>
        <translation>0 でも 1 でもない画素があります</translation>
    </message>
    <message>
        <source>a sample is not a number</source>
        <translation>数でないサンプルがあります</translation>
    </message>
    <message>
        <source>the file does not exist; it may have been moved or deleted.</source>
        <translation>ファイルがありません。移動されたか削除された可能性があります。</translation>
    </message>
    <message>
        <source>it is a folder, not a picture file.</source>
        <translation>画像ファイルではなくフォルダーです。</translation>
    </message>
    <message>
        <source>it is not an ordinary file, so it cannot hold a picture.</source>
        <translation>通常のファイルではないため、画像を含むことができません。</translation>
    </message>
    <message>
        <source>you do not have permission to read it.</source>
        <translation>読み取る権限がありません。</translation>
    </message>
    <message>
        <source>it cannot be read (%1).</source>
        <translation>読み取れません（%1）。</translation>
    </message>
    <message>
        <source>the file is empty.</source>
        <translation>ファイルが空です。</translation>
    </message>
    <message>
        <source>reading it was stopped.</source>
        <translation>読み込みが中止されました。</translation>
    </message>
    <message>
        <source>%1 bits a pixel in a picture of type %2</source>
        <translation>種類 %2 の画像で 1 画素 %1 ビットです</translation>
    </message>
    <message>
        <source>colour map entries of %1 bits</source>
        <translation>カラーマップの項目が %1 ビットです</translation>
    </message>
    <message>
        <source>it has no colour map</source>
        <translation>カラーマップがありません</translation>
    </message>
    <message>
        <source>its strips or tiles have no size</source>
        <translation>ストリップかタイルの大きさがありません</translation>
    </message>
    <message>
        <source>a strip or tile is missing</source>
        <translation>ストリップかタイルが欠けています</translation>
    </message>
    <message>
        <source>it is a fax TIFF (Group 3) whose rows have no end-of-line codes, which this program cannot read.</source>
        <translation>行末符号のないファクス TIFF（Group 3）で、このプログラムでは読めません。</translation>
    </message>
    <message>
        <source>a strip or tile is shorter than its rows</source>
        <translation>ストリップかタイルが行の分より短いです</translation>
    </message>
    <message>
        <source>its colour map is missing</source>
        <translation>カラーマップがありません</translation>
    </message>
    <message>
        <source>the TIFF picture&apos;s CIELab colours cannot be converted to sRGB.</source>
        <translation>この TIFF 画像の CIELab の色を sRGB に変換できません。</translation>
    </message>
    <message>
        <source>the TIFF picture in it is of a kind this program does not read (%1).</source>
        <translation>この TIFF 画像は、このプログラムが読めない種類のものです（%1）。</translation>
    </message>
    <message>
        <source>it has no size</source>
        <translation>大きさがありません</translation>
    </message>
    <message>
        <source>a grid whose alpha is not a grid</source>
        <translation>アルファがグリッドになっていないグリッド</translation>
    </message>
    <message>
        <source>a grid whose alpha has other tiles</source>
        <translation>アルファのタイルが違うグリッド</translation>
    </message>
    <message>
        <source>its grid of tiles does not fit together</source>
        <translation>タイルのグリッドがかみ合いません</translation>
    </message>
    <message>
        <source>a grid of tiles coded as &apos;%1&apos;</source>
        <translation>「%1」で符号化されたタイルのグリッド</translation>
    </message>
    <message>
        <source>a grid of tiles narrower than %1 pixels</source>
        <translation>幅が %1 画素に満たないタイルのグリッド</translation>
    </message>
    <message>
        <source>a grid with a &apos;%1&apos; property</source>
        <translation>「%1」プロパティを持つグリッド</translation>
    </message>
    <message>
        <source>%1, item type &apos;%2&apos;</source>
        <translation>%1、アイテムの種類「%2」</translation>
    </message>
    <message>
        <source>item type &apos;%1&apos;</source>
        <translation>アイテムの種類「%1」</translation>
    </message>
    <message>
        <source>a compact file, with a &apos;mini&apos; box</source>
        <translation>「mini」ボックスを持つ簡略形式のファイル</translation>
    </message>
    <message>
        <source>a picture cropped after it is turned</source>
        <translation>回転の後で切り抜かれた画像</translation>
    </message>
    <message>
        <source>its crop is damaged</source>
        <translation>切り抜きが壊れています</translation>
    </message>
    <message>
        <source>a picture cropped to a fraction of a pixel</source>
        <translation>画素の端数で切り抜かれた画像</translation>
    </message>
    <message>
        <source>its crop reaches past the picture</source>
        <translation>切り抜きが画像の外まで及んでいます</translation>
    </message>
    <message>
        <source>a picture cropped on half pixels</source>
        <translation>半画素の位置で切り抜かれた画像</translation>
    </message>
    <message>
        <source>the part of this program that reads pictures cannot be loaded (%1).</source>
        <translation>このプログラムの画像を読む部分を読み込めません（%1）。</translation>
    </message>
    <message>
        <source>it could not be written to a temporary file (%1).</source>
        <translation>一時ファイルに書き込めませんでした（%1）。</translation>
    </message>
    <message>
        <source>the file has changed since it was opened.</source>
        <translation>開いた後でファイルが変更されました。</translation>
    </message>
    <message>
        <source>%1 × %2 pixels (%3 megapixels)</source>
        <translation>%1 × %2 画素（%3 メガピクセル）</translation>
    </message>
    <message>
        <source>the file is incomplete: it ends before the picture does.</source>
        <translation>ファイルが不完全です。画像の途中で終わっています。</translation>
    </message>
    <message>
        <source>the %1 picture in it is damaged.</source>
        <translation>この %1 画像は壊れています。</translation>
    </message>
    <message>
        <source>the %1 picture in it is damaged (%2).</source>
        <translation>この %1 画像は壊れています（%2）。</translation>
    </message>
    <message>
        <source>the picture is %1, more than the %2 megapixels this program opens of such a picture.</source>
        <translation>画像は %1 で、このプログラムがこの種類の画像で開ける %2 メガピクセルを超えています。</translation>
    </message>
    <message>
        <source>zoomed out this far, the box would show the average of %1 of it, more than the %2 megapixels this program reads from a file for one view. Zoom in to see it.</source>
        <translation>ここまで縮小すると、枠には %1 の平均を表示することになり、このプログラムが 1 回の表示でファイルから読む %2 メガピクセルを超えます。拡大して見てください。</translation>
    </message>
    <message>
        <source>the picture is %1, longer than the %2 pixels a side this program opens of such a picture.</source>
        <translation>画像は %1 で、このプログラムがこの種類の画像で開ける一辺 %2 画素より長いです。</translation>
    </message>
    <message>
        <source>reading it would take %1 MiB at once, more than the %2 MiB this program gives such a file.</source>
        <translation>読み込むには一度に %1 MiB が必要で、このプログラムがこの種類のファイルに使う %2 MiB を超えます。</translation>
    </message>
    <message>
        <source>the picture is %1 and %2</source>
        <translation>画像は %1 です。%2</translation>
    </message>
    <message>
        <source>there is not enough memory to read it.</source>
        <translation>読み込むためのメモリーが足りません。</translation>
    </message>
    <message>
        <source>reading was stopped</source>
        <translation>読み込みが中止されました</translation>
    </message>
    <message>
        <source>%1 has the interface %2, where this program needs %3: it comes from another build of this program</source>
        <translation>%1 のインターフェースは %2 ですが、このプログラムには %3 が必要です。このプログラムの別のビルドのものです</translation>
    </message>
    <message>
        <source>nothing of the whole decode is held</source>
        <translation>全体のデコードは何も保持されていません</translation>
    </message>
</context>
</TS>
