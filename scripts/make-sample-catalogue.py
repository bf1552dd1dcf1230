#!/usr/bin/env python3
"""Writes the bundled sample channel list, data/DEZUV.dll.

The file is text in code page 936 (GBK) with CR LF line ends: one channel per
line, five fields joined by ";;" (category;;spare;;title;;address;;kind),
categories 0 to 12 in ascending order, and a row of category 13 as the end
mark. Kind "M" plays the address, "F" opens it as a page. "@SITE@" in an
address stands for the file URL of the site/ folder installed beside the
player.

Every row points at something that exists: well-known public test streams and
open films, internet radio stations, or pages of our own under site/demo/.
Edit the lists below and run this script again; do not edit the file by hand.

usage: scripts/make-sample-catalogue.py [OUTPUT]   (default: data/DEZUV.dll)
"""

import os
import sys

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
DEMO = "@SITE@/demo/"

APPLE = "https://devstreaming-cdn.apple.com/videos/streaming/examples/"
BLENDER = "https://download.blender.org/"
SOMA = "https://ice1.somafm.com/"

# Public test streams and open films (kind M): short title (the channel
# labels are narrow), source for the spare field, address.
APPLE_NOTE = "Apple HLS example stream"
BLENDER_NOTE = "Blender Foundation, CC BY"
STREAMS = {
    "apple-16x9": ("苹果测试16:9", APPLE_NOTE, APPLE + "bipbop_16x9/bipbop_16x9_variant.m3u8"),
    "apple-4x3": ("苹果测试4:3", APPLE_NOTE, APPLE + "bipbop_4x3/bipbop_4x3_variant.m3u8"),
    "apple-fmp4": ("苹果fMP4", APPLE_NOTE, APPLE + "img_bipbop_adv_example_fmp4/master.m3u8"),
    "apple-ts": ("苹果TS示例", APPLE_NOTE, APPLE + "img_bipbop_adv_example_ts/master.m3u8"),
    "mux-bbb": ("大雄兔HLS", "Big Buck Bunny, Mux test stream", "https://test-streams.mux.dev/x36xhzz/x36xhzz.m3u8"),
    "bbb-320": ("大雄兔小屏", "Big Buck Bunny, " + BLENDER_NOTE,
                BLENDER + "peach/bigbuckbunny_movies/BigBuckBunny_320x180.mp4"),
    "bbb-480": ("大雄兔480p", "Big Buck Bunny, " + BLENDER_NOTE,
                BLENDER + "peach/bigbuckbunny_movies/big_buck_bunny_480p_h264.mov"),
    "sintel": ("辛特尔", "Sintel, " + BLENDER_NOTE, BLENDER + "durian/movies/sintel-1024-surround.mp4"),
    "sintel-1080": ("辛特尔1080p", "Sintel, " + BLENDER_NOTE, BLENDER + "durian/movies/Sintel.2010.1080p.mkv"),
    "tears": ("钢铁之泪", "Tears of Steel, " + BLENDER_NOTE, BLENDER + "demo/movies/ToS/tears_of_steel_720p.mov"),
    "sintel-trailer-480": ("辛特尔预告", "Sintel trailer, " + BLENDER_NOTE,
                           BLENDER + "durian/trailer/sintel_trailer-480p.mp4"),
    "sintel-trailer-720": ("辛特尔预告HD", "Sintel trailer, " + BLENDER_NOTE,
                           BLENDER + "durian/trailer/sintel_trailer-720p.mp4"),
}

# Internet radio (kind M): a short Chinese title by the station's style.
RADIO = {
    "groovesalad": ("氛围电子", "SomaFM Groove Salad", SOMA + "groovesalad-128-mp3"),
    "dronezone": ("太空氛围", "SomaFM Drone Zone", SOMA + "dronezone-128-mp3"),
    "secretagent": ("特工爵士", "SomaFM Secret Agent", SOMA + "secretagent-128-mp3"),
    "lush": ("柔美人声", "SomaFM Lush", SOMA + "lush-128-mp3"),
    "sonicuniverse": ("声音宇宙", "SomaFM Sonic Universe", SOMA + "sonicuniverse-128-mp3"),
    "thetrip": ("迷幻之旅", "SomaFM The Trip", SOMA + "thetrip-128-mp3"),
    "radioparadise": ("天堂电台", "Radio Paradise", "http://stream.radioparadise.com/mp3-192"),
}

ANIMATIONS = [
    ("stars", "星空穿梭"), ("fireworks", "烟花"), ("clock", "时钟"), ("kaleidoscope", "万花筒"),
    ("waves", "海浪"), ("balls", "弹球"), ("rain", "字符雨"), ("life", "生命游戏"),
    ("spiral", "螺旋"), ("aurora", "极光"),
]

TUNES = [("twinkle", "小星星"), ("ode", "欢乐颂"), ("tigers", "两只老虎"), ("scale", "音阶练习")]


def stream(key):
    title, note, address = STREAMS[key]
    return (note, title, address, "M")


def radio(key):
    title, note, address = RADIO[key]
    return (note, title, address, "M")


def page(title, path, note=""):
    return (note, title, DEMO + path, "F")


# Media that ships with the program, so something plays on a machine without internet:
# a 12 s picture-and-tone clip and a 60 s stepped-tone "radio", both generated with ffmpeg
# (see site/media/README.txt).
LOCAL_CLIP = ("示例短片", "本机示例视频，无需联网", "@SITE@/media/demo-clip.mp4", "M")
LOCAL_RADIO = ("示例电台", "本机示例音频，无需联网", "@SITE@/media/demo-radio.mp3", "M")


def local(entry):
    title, note, address, kind = entry
    return (note, title, address, kind)


def games():
    rows = [
        page("贪吃蛇慢速", "snake.htm#slow"),
        page("贪吃蛇中速", "snake.htm#normal"),
        page("贪吃蛇快速", "snake.htm#fast"),
        page("2048", "g2048.htm#4"),
        page("2048五阶", "g2048.htm#5"),
        page("2048六阶", "g2048.htm#6"),
        page("扫雷初级", "mines.htm#easy"),
        page("扫雷中级", "mines.htm#medium"),
        page("扫雷高级", "mines.htm#hard"),
        page("华容道3×3", "puzzle15.htm#3"),
        page("华容道4×4", "puzzle15.htm#4"),
        page("华容道5×5", "puzzle15.htm#5"),
        page("翻牌8对", "memory.htm#8"),
        page("翻牌12对", "memory.htm#12"),
        page("翻牌18对", "memory.htm#18"),
        page("井字棋", "tictactoe.htm"),
    ]
    rows += [page(f"点灯第{n}关", f"lightsout.htm#{n}") for n in range(1, 11)]
    rows += [page(f"数独第{n}题", f"sudoku.htm#{n}") for n in range(1, 21)]
    return rows


def categories():
    """The rows of categories 0 to 12, in order."""
    local_tv = [page("如何添加频道", "empty.htm#local-tv")]
    hktw_tv = [page("如何添加频道", "empty.htm#hktw-tv")]
    foreign_tv = [stream(k) for k in ("apple-16x9", "apple-4x3", "apple-fmp4", "apple-ts", "mux-bbb")]
    films = [local(LOCAL_CLIP)] + [stream(k) for k in ("bbb-320", "bbb-480", "sintel", "sintel-1080", "tears", "mux-bbb")]
    music = [page(title, f"music.htm#{key}") for key, title in TUNES]
    photos = [page(f"色彩写真{n}", f"art.htm#{n}") for n in range(1, 13)]
    clips = [stream(k) for k in ("sintel-trailer-480", "sintel-trailer-720", "bbb-320")]
    cn_radio = [page("如何添加电台", "empty.htm#cn-radio")]
    hktw_radio = [page("如何添加电台", "empty.htm#hktw-radio")]
    world_radio = [local(LOCAL_RADIO)] + [radio(k) for k in RADIO]
    animations = [page(title, f"anim.htm#{key}") for key, title in ANIMATIONS]
    game_rows = games()
    recommended = (
        [local(LOCAL_CLIP), local(LOCAL_RADIO), stream("apple-16x9"), stream("mux-bbb"), stream("bbb-480"), stream("sintel"), stream("tears"),
         stream("sintel-trailer-720"), radio("groovesalad"), radio("secretagent"), radio("radioparadise")]
        + [page(title, f"music.htm#{key}") for key, title in TUNES[:2]]
        + [page(title, f"anim.htm#{key}") for key, title in ANIMATIONS[:4]]
        + [game_rows[i] for i in (1, 3, 6, 10, 12, 15)]
        + [game_rows[16], game_rows[26]]
    )
    return [recommended, local_tv, hktw_tv, foreign_tv, films, music, photos, clips, cn_radio, hktw_radio,
            world_radio, animations, game_rows]


def lines():
    out = []
    for number, rows in enumerate(categories()):
        assert rows, f"category {number} has no row: the categories after it would not be found"
        for spare, title, address, kind in rows:
            fields = (str(number), spare, title, address, kind)
            assert all(";;" not in f for f in fields), fields
            out.append(";;".join(fields))
    # The end mark: category 12 runs up to the first row of category 13.
    out.append(";;".join(("13", "结束标记", "", "", "")))
    assert len(out) <= 1001
    return out


def main(argv):
    target = argv[1] if len(argv) > 1 else os.path.join(REPO, "data", "DEZUV.dll")
    data = "".join(line + "\r\n" for line in lines()).encode("gbk")
    with open(target, "wb") as f:
        f.write(data)
    sizes = [len(rows) for rows in categories()]
    print(f"{target}: {len(lines())} rows; rows per category 0-12: {sizes}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
