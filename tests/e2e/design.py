"""What the end-to-end tests know of the window from its design: the caption,
places in the client area in pixels (twips / 15) and fixed colours."""

CAPTION = "quelbrinギャラリー\u3000ロマチカ"
# Centres of Start, Quit and the key "5".
START = (412, 340)
QUIT = (412, 404)
KEY_5 = (244, 308)
# A point inside the title, clear of its text: the title's background while
# it is shown (opened), the form's own background once a run hides it.
IN_TITLE = (100, 45)
TITLE_BACK = (255, 224, 192)
FORM_BACK = (192, 192, 192)
# The rating's background, and the colours the result boxes take after a run.
RATING_BACK = (224, 224, 224)
WHITE = (255, 255, 255)
LIGHT_CYAN = (128, 255, 255)
LIGHT_YELLOW = (255, 255, 128)
MAGENTA = (255, 0, 255)
